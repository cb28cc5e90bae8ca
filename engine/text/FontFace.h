// text: a font at one pixel size, through FreeType: line metrics, advances, kerning and glyphs rasterised
// into the glyph atlas (plain, or grown by an outline of some width). Faces are shared: one per file, face
// index and size. Characters the face lacks come from the fallback font (Chinese and English) when it has
// them.
#pragma once

#include "text/GlyphAtlas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace ke {

struct FontGlyph {
    float advance = 0.f;
    // The bitmap's placement: left of the pen and top above the baseline, in pixels.
    int left = 0, top = 0, width = 0, height = 0;
    AtlasSlot slot; // page -1 when the glyph has no pixels (a blank) or was left out
};

class FontFace {
public:
    // The face of a family (looked up with FontLocator) at `pixelSize`. nullptr when no font file can be
    // opened at all (logged).
    static std::shared_ptr<FontFace> get(const std::string& family, float pixelSize);
    static void clearCache();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    float getAscender() const { return ascender_; }
    float getDescender() const { return descender_; } // negative: below the baseline
    float getLineHeight() const { return lineHeight_; }
    const std::string& getPath() const { return path_; }

    bool hasGlyph(char32_t cp) const;
    float getAdvance(char32_t cp);
    float getKerning(char32_t left, char32_t right);
    // The glyph rasterised (outlineWidth 0: the plain glyph; > 0: the glyph grown by that many pixels).
    const FontGlyph& getGlyph(char32_t cp, int outlineWidth = 0);

private:
    FontFace() = default;
    bool open(const std::string& path, int faceIndex, float pixelSize);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<FontFace> fallback_;
    std::string path_;
    float ascender_ = 0.f, descender_ = 0.f, lineHeight_ = 0.f;
    std::unordered_map<uint64_t, FontGlyph> glyphs_;
    std::unordered_map<char32_t, float> advances_;
    uint64_t atlasGeneration_ = 0;
};

} // namespace ke
