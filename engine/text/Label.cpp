// text: labels: layout into glyph quads and drawing.
#include "text/Label.h"

#include "base/Log.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "text/BMFont.h"
#include "text/FontFace.h"
#include "text/FontLocator.h"
#include "text/GlyphAtlas.h"
#include "text/TextLayout.h"
#include "text/UTF8.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ke {

namespace {

// Multiplies two channels as fractions of 255, rounded to nearest. 255 leaves the other value
// unchanged, and 128 with 128 gives 64.
uint8_t mul(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

// Logs a character a bitmap font lacks, once per font and character.
void reportMissing(const std::string& font, char32_t cp) {
    static std::set<std::pair<std::string, char32_t>> told;
    if (told.insert({font, cp}).second) {
        KE_LOG_WARN("Label: font %s has no character U+%04X; left out", font.c_str(),
                    static_cast<unsigned>(cp));
    }
}

} // namespace

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// Entries are null for page images that could not be loaded.
Label::~Label() {
    for (Texture2D* t : pageTextures_) {
        if (t) {
            t->release();
        }
    }
}

// The caller gets a label even when the font is unusable; it keeps its text but has zero size and
// draws nothing.
Label* Label::createWithBMFont(const std::string& fntPath, const std::string& text,
                               TextHAlignment alignment) {
    auto* label = new Label();
    label->initWithBMFont(fntPath, text, alignment);
    label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& family, float size,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new Label();
    label->initWithSystemFont(text, family, size, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

// The empty family name makes FontLocator choose the fallback font.
Label* Label::create() {
    return createWithSystemFont("", "", 12.f);
}

bool Label::initWithBMFont(const std::string& fntPath, const std::string& text, TextHAlignment alignment) {
    if (!Node::init()) {
        return false;
    }
    // The kind and the font must be set before setString(), whose relayout() depends on both.
    kind_ = Kind::BMFont;
    fntPath_ = fntPath;
    hAlignment_ = alignment;
    bmFont_ = BMFont::load(fntPath);
    if (!bmFont_) {
        KE_LOG_ERROR("Label: bitmap font %s unusable; the label stays empty", fntPath.c_str());
    }
    setString(text);
    return true;
}

bool Label::initWithSystemFont(const std::string& text, const std::string& family, float size,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) {
        return false;
    }
    kind_ = Kind::System;
    family_ = family;
    fontSize_ = size;
    dimensions_ = dimensions;
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    // A null face is accepted here and leaves the label empty; setSystemFontName() or
    // setSystemFontSize() with a new value looks for a face again.
    face_ = FontFace::get(family, size);
    setString(text);
    return true;
}

// Bad text is kept and laid out all the same; the check only serves the warning.
void Label::setString(const std::string& text) {
    if (!isValidUTF8(text)) {
        KE_LOG_WARN("Label: text is not valid UTF-8; each bad piece shows as U+FFFD");
    }
    text_ = text;
    relayout();
}

// No relayout is needed: colours are read in draw() and are not stored in the quads.
void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
}

void Label::enableOutline(const Color4B& color, int width) {
    if (kind_ == Kind::BMFont) {
        KE_LOG_DEBUG("Label: outlines are drawn for system fonts only (%s)", fntPath_.c_str());
        return;
    }
    outlineColor_ = color;
    // The limit of 64 matches the clamp in FontFace::getGlyph(), so the padding reserved in
    // relayout() agrees with the glyphs really drawn.
    outlineWidth_ = std::max(0, std::min(width, 64));
    relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    (void)blurRadius;
    shadowEnabled_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    // Shadow quads are separate copies made in relayout(), so switching the shadow on or moving it
    // means building the quads again.
    relayout();
}

void Label::disableEffect() {
    outlineWidth_ = 0;
    shadowEnabled_ = false;
    relayout();
}

void Label::setAlignment(TextHAlignment hAlignment) {
    setAlignment(hAlignment, vAlignment_);
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    relayout();
}

// Zero or less on an axis means no fixed size there: the box follows the text, and with no width
// the lines do not wrap.
void Label::setDimensions(float width, float height) {
    dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
    relayout();
}

void Label::setSystemFontName(const std::string& family) {
    // Bitmap labels ignore this, and an unchanged name skips the font lookup and the layout.
    if (kind_ != Kind::System || family == family_) {
        return;
    }
    family_ = family;
    face_ = FontFace::get(family_, fontSize_);
    relayout();
}

void Label::setSystemFontSize(float size) {
    if (kind_ != Kind::System || size == fontSize_) {
        return;
    }
    fontSize_ = size;
    face_ = FontFace::get(family_, fontSize_);
    relayout();
}

std::string Label::getFontFilePath() const {
    return face_ ? face_->getPath() : std::string();
}

bool Label::hasFont() const {
    return kind_ == Kind::BMFont ? bmFont_ != nullptr : face_ != nullptr;
}

float Label::getLineHeight() const {
    if (kind_ == Kind::BMFont) {
        return bmFont_ ? static_cast<float>(bmFont_->getLineHeight()) : 0.f;
    }
    return face_ ? face_->getLineHeight() : 0.f;
}

// The distance from the top of a line down to its baseline, for either kind of font.
float Label::getBaseline() const {
    if (kind_ == Kind::BMFont) {
        return bmFont_ ? static_cast<float>(bmFont_->getBase()) : 0.f;
    }
    return face_ ? face_->getAscender() : 0.f;
}

// Rebuilds everything derived from text, font, box and effects: quads_, the line count and the
// content size. Setters that change any of these must end here. Quads are in label space with y up
// and the origin at the box's lower left.
void Label::relayout() {
    quads_.clear();
    lineCount_ = 0;
    if (!hasFont()) {
        setContentSize(Size::ZERO);
        return;
    }
    const std::u32string text = decodeUTF8(text_);
    const float lineHeight = getLineHeight();
    // An outline sticks out of the glyphs on each side, so system-font text is inset by its width.
    // Bitmap fonts have no outline and need no inset.
    const float pad = kind_ == Kind::System ? static_cast<float>(outlineWidth_) : 0.f;
    // A box 200 wide with a 3-pixel outline wraps at 194. The floor of 1 matters because 0 stands
    // for no wrapping: an outline wider than the box would otherwise turn wrapping off.
    const float wrap = dimensions_.width > 0.f ? std::max(1.f, dimensions_.width - 2.f * pad) : 0.f;

    // The callbacks below hold a plain font pointer and a reference to fntPath_. That is enough
    // because metrics does not outlive this call, while the label owns both.
    TextMetricsSource metrics;
    if (kind_ == Kind::BMFont) {
        const BMFont* font = bmFont_.get();
        const std::string& path = fntPath_;
        metrics.advance = [font, &path](char32_t c) {
            const BMFontChar* ch = font->findChar(c);
            if (!ch) {
                reportMissing(path, c);
                return 0.f;
            }
            return static_cast<float>(ch->xadvance);
        };
        if (font->getKerningCount() > 0) {
            metrics.kerning = [font](char32_t a, char32_t b) {
                return static_cast<float>(font->getKerning(a, b));
            };
        }
    } else {
        FontFace* face = face_.get();
        metrics.advance = [face](char32_t c) { return face->getAdvance(c); };
        metrics.kerning = [face](char32_t a, char32_t b) { return face->getKerning(a, b); };
    }
    const TextLayoutResult layout = layoutText(text, metrics, lineHeight, hAlignment_, wrap);
    lineCount_ = static_cast<int>(layout.lineWidths.size());

    const float textW = layout.width, textH = layout.height;
    const float boxW = dimensions_.width > 0.f ? dimensions_.width : textW + 2.f * pad;
    const float boxH = dimensions_.height > 0.f ? dimensions_.height : textH + 2.f * pad;
    // y grows upwards, so the first line starts near boxH and later lines go down from it. In a
    // box 100 high with 40 of text, CENTER gives 70 and the text spans 70 to 30; BOTTOM with a
    // 2-pixel outline gives 42, ending at 2. Text taller than the box overflows equally at both
    // ends when centred.
    float top = boxH - pad; // top of the first line
    if (dimensions_.height > 0.f) {
        if (vAlignment_ == TextVAlignment::CENTER) {
            top = (boxH + textH) / 2.f;
        } else if (vAlignment_ == TextVAlignment::BOTTOM) {
            top = textH + pad;
        }
    }
    const float left = pad;
    // Noted so that draw() can tell when the slots copied into the quads have gone stale.
    atlasGeneration_ = GlyphAtlas::getInstance().getGeneration();

    std::vector<GlyphQuad> fill, outline;
    for (const LaidOutGlyph& g : layout.glyphs) {
        const float lineTop = top - lineHeight * static_cast<float>(g.line);
        if (kind_ == Kind::BMFont) {
            const BMFontChar* ch = bmFont_->findChar(g.cp);
            // Blanks advance the pen in the layout but need no quad, and neither do characters the
            // font lacks.
            if (!ch || ch->width <= 0 || ch->height <= 0) {
                continue;
            }
            GlyphQuad q{};
            q.layer = Layer::Fill;
            q.page = ch->page;
            q.x0 = left + g.x + static_cast<float>(ch->xoffset);
            q.x1 = q.x0 + static_cast<float>(ch->width);
            // yoffset counts down from the line's top. With lineTop 40, yoffset 6 and height 20
            // the quad runs from y 34 down to 14.
            q.y1 = lineTop - static_cast<float>(ch->yoffset);
            q.y0 = q.y1 - static_cast<float>(ch->height);
            // Bitmap-font coordinates stay in page pixels here; draw() scales them once the
            // texture and its size are known.
            q.u0 = static_cast<float>(ch->x);
            q.v0 = static_cast<float>(ch->y);
            q.u1 = static_cast<float>(ch->x + ch->width);
            q.v1 = static_cast<float>(ch->y + ch->height);
            q.cp = g.cp;
            fill.push_back(q);
        } else {
            // FreeType places glyphs from the baseline, not the line top. With lineTop 40 and
            // ascender 23 the baseline is 17, and a glyph whose top is 18 reaches y 35.
            const float baseline = lineTop - face_->getAscender();
            const auto add = [&](const FontGlyph& fg, Layer layer, std::vector<GlyphQuad>& into) {
                if (fg.slot.page < 0) {
                    return;
                }
                GlyphQuad q{};
                q.layer = layer;
                q.page = fg.slot.page;
                q.x0 = left + g.x + static_cast<float>(fg.left);
                q.x1 = q.x0 + static_cast<float>(fg.width);
                q.y1 = baseline + static_cast<float>(fg.top);
                q.y0 = q.y1 - static_cast<float>(fg.height);
                // Atlas coordinates are already fractions of the page, so draw() leaves them
                // unscaled.
                q.u0 = fg.slot.u0;
                q.v0 = fg.slot.v0;
                q.u1 = fg.slot.u1;
                q.v1 = fg.slot.v1;
                q.cp = g.cp;
                into.push_back(q);
            };
            // add() copies what it needs before the next getGlyph() call, so the returned
            // reference is never held.
            add(face_->getGlyph(g.cp, 0), Layer::Fill, fill);
            if (outlineWidth_ > 0) {
                // The grown glyph has its own left and top, which place it around the plain one
                // without further offsets.
                add(face_->getGlyph(g.cp, outlineWidth_), Layer::Outline, outline);
            }
        }
    }
    if (shadowEnabled_) {
        // With an outline the shadow is cast by the outlined shape, which already covers the
        // letter inside it.
        for (const GlyphQuad& src : outlineWidth_ > 0 ? outline : fill) {
            GlyphQuad q = src;
            q.layer = Layer::Shadow;
            q.x0 += shadowOffset_.width;
            q.x1 += shadowOffset_.width;
            q.y0 += shadowOffset_.height;
            q.y1 += shadowOffset_.height;
            quads_.push_back(q);
        }
    }
    // The order is the drawing order: shadows, then outlines, then fills. Keeping whole layers
    // together stops one letter's outline from covering its neighbour's fill, and gives draw()
    // long runs to batch.
    quads_.insert(quads_.end(), outline.begin(), outline.end());
    quads_.insert(quads_.end(), fill.begin(), fill.end());
    setContentSize(Size(boxW, boxH));
}

// One box for each character with visible pixels, in layout order. Blanks and missing characters
// have none, so an index here is not an index into the text.
std::vector<Label::LetterBox> Label::getLetterBoxes() const {
    std::vector<LetterBox> out;
    for (const GlyphQuad& q : quads_) {
        if (q.layer == Layer::Fill) {
            out.push_back({q.cp, Rect(q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0)});
        }
    }
    return out;
}

void Label::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || quads_.empty()) {
        return;
    }
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    if (kind_ == Kind::System && atlasGeneration_ != atlas.getGeneration()) {
        // This must come before any quad is read, as it replaces quads_ and may add glyphs to the
        // atlas pages fetched below.
        relayout(); // the atlas was emptied since: place the glyphs again
    }
    if (kind_ == Kind::BMFont && !pagesLoaded_) {
        // Set before loading, so pages that fail are not requested again on each frame.
        pagesLoaded_ = true;
        for (const std::string& path : bmFont_->getPagePaths()) {
            TextureRegion region =
                path.empty() ? TextureRegion{} : TextureCache::getInstance()->addImageRegion(path);
            Texture2D* t = region.texture;
            if (t) {
                t->retain();
            }
            // A failed page is stored as null, with an origin beside it, so that both lists stay
            // indexed by page id.
            pageTextures_.push_back(t);
            pageOrigins_.push_back(region.rect.origin);
        }
    }
    const Color3B& tint = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    // The node's colour and opacity are applied at draw time, so a fade or tint costs no relayout.
    // Opacity scales alpha only.
    const auto colourFor = [&](Layer layer) {
        Color4B c = layer == Layer::Shadow    ? shadowColor_
                    : layer == Layer::Outline ? outlineColor_
                                              : textColor_;
        return Color4B(mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b), mul(c.a, opacity));
    };

    // Each pass draws one run of quads sharing layer and page. Fills on pages 0, 0, 1, 0 take
    // three draw calls, since quads are not sorted by page.
    std::size_t i = 0;
    while (i < quads_.size()) {
        const Layer layer = quads_[i].layer;
        const int page = quads_[i].page;
        Texture2D* texture = nullptr;
        if (kind_ == Kind::BMFont) {
            texture = static_cast<std::size_t>(page) < pageTextures_.size()
                          ? pageTextures_[static_cast<std::size_t>(page)]
                          : nullptr;
        } else {
            // Fetching the page here also uploads glyphs that were added since it was last drawn.
            texture = atlas.getPageTexture(page);
        }
        const Color4B c = colourFor(layer);
        float uScale = 1.f, vScale = 1.f;
        Vec2 origin; // glyph boxes are in pixels of the font's page, which may sit on an atlas page
        if (kind_ == Kind::BMFont && texture) {
            // For a page image at origin 100 in a texture 1024 wide, a glyph at x 30 gets u = 130
            // / 1024. The floor of 1 avoids a division by zero.
            uScale = 1.f / static_cast<float>(std::max(1, texture->getPixelsWide()));
            vScale = 1.f / static_cast<float>(std::max(1, texture->getPixelsHigh()));
            origin = pageOrigins_[static_cast<std::size_t>(page)];
        }
        scratch_.clear();
        // This loop runs even without a texture, because it is what moves i past the run; skipping
        // it would never end the outer loop.
        for (; i < quads_.size() && quads_[i].layer == layer && quads_[i].page == page; ++i) {
            const GlyphQuad& g = quads_[i];
            const auto vertex = [&](float x, float y, float u, float v) {
                const Vec2 p = transform.apply(Vec2(x, y));
                return Vertex{p.x, p.y, c.r, c.g, c.b, c.a, (u + origin.x) * uScale, (v + origin.y) * vScale};
            };
            Quad q;
            // Texture v grows downwards while label y grows upwards, so the bottom corners take v1
            // and the top ones v0.
            q.bl = vertex(g.x0, g.y0, g.u0, g.v1);
            q.br = vertex(g.x1, g.y0, g.u1, g.v1);
            q.tl = vertex(g.x0, g.y1, g.u0, g.v0);
            q.tr = vertex(g.x1, g.y1, g.u1, g.v0);
            scratch_.push_back(q);
        }
        // Fully transparent layers are left out, as are runs whose page image is not available.
        if (texture && c.a > 0) {
            renderer->drawQuads(texture, scratch_.data(), scratch_.size(), blend_);
        }
    }
}

} // namespace ke
