// text: FreeType faces, their metrics and rasterised glyphs.
#include "text/FontFace.h"

#include "base/Log.h"
#include "text/FontLocator.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <map>
#include <tuple>

namespace ke {

namespace {

// FreeType starts once, on first use. A failed start is remembered as null, so later open() calls
// fail at once without trying again.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            KE_LOG_ERROR("fonts: FreeType could not start; system-font labels stay empty");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

using FaceKey = std::tuple<std::string, int, int>; // path, face index, size in 1/64 px

// The map is allocated and left alive on purpose: no FontFace destructor runs from static teardown
// at exit.
std::map<FaceKey, std::shared_ptr<FontFace>>& faces() {
    static auto* cache = new std::map<FaceKey, std::shared_ptr<FontFace>>();
    return *cache;
}

float fromFixed(FT_Pos v) {
    return static_cast<float>(v) / 64.f;
}

} // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
};

// Impl holds raw FreeType handles that unique_ptr would not free. Either may be null after an
// open() that stopped half way.
FontFace::~FontFace() {
    if (impl_) {
        if (impl_->stroker) {
            FT_Stroker_Done(impl_->stroker);
        }
        if (impl_->face) {
            FT_Done_Face(impl_->face);
        }
    }
}

bool FontFace::open(const std::string& path, int faceIndex, float pixelSize) {
    FT_Library lib = library();
    if (!lib) {
        return false;
    }
    // Impl exists before the first FreeType call, so whatever a failing open() has already created
    // is freed by the destructor.
    impl_ = std::make_unique<Impl>();
    if (FT_New_Face(lib, path.c_str(), faceIndex, &impl_->face) != 0) {
        KE_LOG_ERROR("fonts: FreeType cannot open %s (face %d)", path.c_str(), faceIndex);
        impl_->face = nullptr;
        return false;
    }
    FT_Select_Charmap(impl_->face, FT_ENCODING_UNICODE);
    // FreeType takes sizes in 1/64 point, and at 72 dpi one point is one pixel: 24 px becomes
    // 1536.
    const auto size26 = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.f));
    if (FT_Set_Char_Size(impl_->face, 0, size26, 72, 72) != 0) {
        KE_LOG_ERROR("fonts: %s cannot be sized to %.1f px", path.c_str(), static_cast<double>(pixelSize));
        return false;
    }
    FT_Stroker_New(lib, &impl_->stroker);
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    // Metrics are rounded outwards to whole pixels so no line clips its glyphs. With ascender
    // 22.3, descender -5.2 and height 27.5 they become 23, -6 and 28; the line height is then 29,
    // because 23 + 6 exceeds 28.
    ascender_ = std::ceil(fromFixed(m.ascender));
    descender_ = std::floor(fromFixed(m.descender));
    lineHeight_ = std::max(std::ceil(fromFixed(m.height)), ascender_ - descender_);
    path_ = path;
    return true;
}

std::shared_ptr<FontFace> FontFace::get(const std::string& family, float pixelSize) {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(pixelSize > 0.f) || pixelSize > 1000.f) {
        KE_LOG_WARN("fonts: font size %.1f is out of range; using 12", static_cast<double>(pixelSize));
        pixelSize = 12.f;
    }
    const FontFile file = FontLocator::find(family);
    if (file.path.empty()) {
        return nullptr;
    }
    // The key uses the file found, not the family asked for, so two unknown families that end at
    // the fallback file share one face.
    const FaceKey key{file.path, file.faceIndex, static_cast<int>(std::lround(pixelSize * 64.f))};
    auto& cache = faces();
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<FontFace> face(new FontFace());
    if (!face->open(file.path, file.faceIndex, pixelSize)) {
        return nullptr;
    }
    // Fallbacks are one level deep: the fallback file's own face gets none, whether it was reached
    // by name or as a fallback, because the paths are then equal. This also keeps the shared
    // pointers free of cycles.
    if (!file.fallback) {
        const FontFile fb = FontLocator::fallback();
        if (!fb.path.empty() && fb.path != file.path) {
            const FaceKey fbKey{fb.path, fb.faceIndex, std::get<2>(key)};
            auto fbIt = cache.find(fbKey);
            if (fbIt != cache.end()) {
                face->fallback_ = fbIt->second;
            } else {
                std::shared_ptr<FontFace> fbFace(new FontFace());
                if (fbFace->open(fb.path, fb.faceIndex, pixelSize)) {
                    // The fallback face is cached under its own key, so other faces of the same
                    // size reuse it and its glyphs.
                    cache[fbKey] = fbFace;
                    face->fallback_ = fbFace;
                }
            }
        }
    }
    cache[key] = face;
    return face;
}

// Only the cache's references go; a label that holds a face keeps using it.
void FontFace::clearCache() {
    faces().clear();
}

// Index 0 is FreeType's answer for a character the face does not map.
bool FontFace::hasGlyph(char32_t cp) const {
    return impl_ && impl_->face && FT_Get_Char_Index(impl_->face, cp) != 0;
}

// Advances are rounded to whole pixels and remembered, failures included (as 0). When neither this
// face nor the fallback has the character, index 0 is loaded, so the width is that of the font's
// missing-glyph shape.
float FontFace::getAdvance(char32_t cp) {
    auto it = advances_.find(cp);
    if (it != advances_.end()) {
        return it->second;
    }
    float advance = 0.f;
    if (!hasGlyph(cp) && fallback_ && fallback_->hasGlyph(cp)) {
        advance = fallback_->getAdvance(cp);
    } else if (impl_ && impl_->face) {
        const FT_UInt index = FT_Get_Char_Index(impl_->face, cp);
        if (FT_Load_Glyph(impl_->face, index, FT_LOAD_DEFAULT) == 0) {
            advance = std::round(fromFixed(impl_->face->glyph->advance.x));
        }
    }
    advances_[cp] = advance;
    return advance;
}

// Both characters must be in this face: glyph indices mean nothing across two fonts, so a pair
// that involves the fallback gets 0.
float FontFace::getKerning(char32_t left, char32_t right) {
    if (!impl_ || !impl_->face || !FT_HAS_KERNING(impl_->face) || !hasGlyph(left) || !hasGlyph(right)) {
        return 0.f;
    }
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(impl_->face, FT_Get_Char_Index(impl_->face, left),
                       FT_Get_Char_Index(impl_->face, right), FT_KERNING_DEFAULT, &delta) != 0) {
        return 0.f;
    }
    return std::round(fromFixed(delta.x));
}

// The reference points into glyphs_. Adding other glyphs leaves it valid, but the first call after
// the atlas is cleared empties the map, so use or copy the result at once.
const FontGlyph& FontFace::getGlyph(char32_t cp, int outlineWidth) {
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    if (atlasGeneration_ != atlas.getGeneration()) {
        glyphs_.clear(); // the atlas was emptied: every slot is gone
        atlasGeneration_ = atlas.getGeneration();
    }
    outlineWidth = std::max(0, std::min(outlineWidth, 64));
    // Width in the high half, character in the low half: 'A' (0x41) with a 2-pixel outline gives
    // 0x200000041.
    const uint64_t key = (static_cast<uint64_t>(outlineWidth) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        return it->second;
    }
    // The entry is made before rasterising, so a glyph that fails below stays cached with page -1
    // and is not tried again until the atlas generation changes.
    FontGlyph& glyph = glyphs_[key];
    if (!hasGlyph(cp) && fallback_ && fallback_->hasGlyph(cp)) {
        // Copying the slot is enough, since both faces place their glyphs in the same atlas and
        // watch the same generation.
        glyph = fallback_->getGlyph(cp, outlineWidth);
        return glyph;
    }
    glyph.advance = getAdvance(cp);
    if (!impl_ || !impl_->face) {
        return glyph;
    }
    FT_Face face = impl_->face;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_DEFAULT) != 0) {
        return glyph;
    }
    FT_Glyph g = nullptr;
    // This takes a separate copy out of the face's single glyph slot; it is ours to free.
    if (FT_Get_Glyph(face->glyph, &g) != 0) {
        return glyph;
    }
    // Only vector glyphs can be stroked; a bitmap strike keeps its plain shape. The radius is in
    // 1/64 pixel, so a width of 2 is passed as 128.
    if (outlineWidth > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE && impl_->stroker) {
        FT_Stroker_Set(impl_->stroker, static_cast<FT_Fixed>(outlineWidth) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // Keeps the outer border only, which renders as a solid, fatter letter to lie behind the
        // plain one. The last argument frees the glyph that is replaced.
        FT_Glyph_StrokeBorder(&g, impl_->stroker, 0, 1);
    }
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(g);
        const FT_Bitmap& bm = bitmapGlyph->bitmap;
        glyph.left = bitmapGlyph->left;
        glyph.top = bitmapGlyph->top;
        glyph.width = static_cast<int>(bm.width);
        glyph.height = static_cast<int>(bm.rows);
        // insert() reads one byte per pixel with rows top first, which is what gray mode and a
        // positive pitch mean. Blanks such as a space skip this and keep page -1.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && glyph.width > 0 && glyph.height > 0 && bm.pitch > 0) {
            atlas.insert(bm.buffer, glyph.width, glyph.height, bm.pitch, glyph.slot);
        }
    }
    FT_Done_Glyph(g);
    return glyph;
}

} // namespace ke
