// text: labels: a line or a box of text drawn with a bitmap font (BMFont files) or a system font (a family
// looked up with fontconfig and rasterised with FreeType into the shared glyph atlas).
//
// The content size is the text's box: as wide as the widest line and one line height per line tall, or the
// dimensions when they are set (then lines wrap at the width and the text sits in the box by the vertical
// alignment). A system label's outline grows its box by the outline width on every side; its shadow is drawn
// outside the box. Lines ("\n") are placed left, centred or right. Metrics come from the font files alone, so
// labels measure the same headless as on screen. A font that cannot be loaded leaves the label empty (size
// zero) and says so in the log; text that is not valid UTF-8 shows U+FFFD for each bad piece.
#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "render/Renderer.h"
#include "scene/Node.h"
#include "text/TextTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace ke {

class BMFont;
class FontFace;
class Texture2D;

class Label : public Node {
public:
    static constexpr int kDefaultOutlineWidth = 1;

    static Label* createWithBMFont(const std::string& fntPath, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT);
    static Label* createWithSystemFont(const std::string& text, const std::string& family, float size,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // An empty system-font label (default family, size 12).
    static Label* create();

    bool initWithBMFont(const std::string& fntPath, const std::string& text, TextHAlignment alignment);
    bool initWithSystemFont(const std::string& text, const std::string& family, float size,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    ~Label() override;

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Lines after breaking and wrapping.
    int getStringNumLines() const { return lineCount_; }

    // The colour of the letters (multiplied with the node's colour and opacity). White by default.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    // System fonts only: a border of `width` pixels around every letter.
    void enableOutline(const Color4B& color, int width = kDefaultOutlineWidth);
    // A copy of the text (with its outline) in `color`, offset by `offset`, behind it. Blur is not drawn.
    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2.f, -2.f),
                      int blurRadius = 0);
    void disableEffect(); // outline and shadow off
    bool isOutlineEnabled() const { return outlineWidth_ > 0; }
    int getOutlineWidth() const { return outlineWidth_; }
    bool isShadowEnabled() const { return shadowEnabled_; }

    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, vAlignment_); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(hAlignment_, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    // A fixed box: lines wrap at the width (0: no wrapping), the height (0: as tall as the text) holds them.
    void setDimensions(float width, float height);
    void setDimensions(const Size& dimensions) { setDimensions(dimensions.width, dimensions.height); }
    const Size& getDimensions() const { return dimensions_; }
    void setMaxLineWidth(float width) { setDimensions(width, dimensions_.height); }

    float getLineHeight() const;
    // The font's baseline below the top of a line (BMFont "base"; a system font's ascender).
    float getBaseline() const;

    // System fonts.
    void setSystemFontName(const std::string& family);
    const std::string& getSystemFontName() const { return family_; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return fontSize_; }
    // The font file in use ("" for bitmap labels or when none could be opened).
    std::string getFontFilePath() const;

    bool isBMFont() const { return kind_ == Kind::BMFont; }
    const std::string& getBMFontFilePath() const { return fntPath_; }
    // True when the label has a usable font (false: it stays empty).
    bool hasFont() const;

    void setBlendMode(BlendMode mode) { blend_ = mode; }
    BlendMode getBlendMode() const { return blend_; }

    // Where each drawn letter lands, in the label's own space (for tests and hit boxes).
    struct LetterBox {
        char32_t cp;
        Rect rect;
    };
    std::vector<LetterBox> getLetterBoxes() const;

    void draw(Renderer* renderer, const AffineTransform& transform) override;
    const char* getTypeName() const override { return "Label"; }

    Label();

protected:
    enum class Kind { BMFont, System };
    enum class Layer { Shadow, Outline, Fill };
    struct GlyphQuad {
        Layer layer;
        int page;
        float x0, y0, x1, y1; // node space
        float u0, v0, u1, v1; // normalized (system) or pixels (bitmap; divided at draw)
        char32_t cp;
    };

    void relayout();

    Kind kind_ = Kind::System;
    std::string text_;
    std::string fntPath_;
    std::shared_ptr<const BMFont> bmFont_;
    std::vector<Texture2D*> pageTextures_; // retained; loaded on first draw
    std::vector<Vec2> pageOrigins_;        // each page's top-left pixel on its texture (an atlas page)
    bool pagesLoaded_ = false;
    std::string family_;
    float fontSize_ = 12.f;
    std::shared_ptr<FontFace> face_;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    Color4B textColor_ = Color4B::WHITE;
    int outlineWidth_ = 0;
    Color4B outlineColor_ = Color4B::BLACK;
    bool shadowEnabled_ = false;
    Color4B shadowColor_ = Color4B::BLACK;
    Size shadowOffset_;
    BlendMode blend_ = BlendMode::Normal;
    int lineCount_ = 0;
    uint64_t atlasGeneration_ = 0;
    std::vector<GlyphQuad> quads_;
    std::vector<Quad> scratch_;
};

} // namespace ke
