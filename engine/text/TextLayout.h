// text: line breaking and horizontal placement shared by every kind of label.
//
// Text is split at "\n"; with a wrapping width, lines also break at the last blank that keeps them inside it
// (the blank is dropped), before or after any CJK character, or, for a single word wider than the width,
// before the character that would overflow. A line's width is the sum of its characters' advances and the
// kerning between neighbours; the box is as wide as the widest line (or the wrapping width) and one line
// height per line tall. Lines are placed left, centred or right in the box.
#pragma once

#include "text/TextTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace ke {

struct LaidOutGlyph {
    char32_t cp = 0;
    float x = 0.f; // pen position in the box, alignment included
    int line = 0;
};

struct TextLayoutResult {
    std::vector<LaidOutGlyph> glyphs; // every character but the line breaks and blanks dropped at wraps
    std::vector<float> lineWidths;
    std::vector<float> lineOffsets; // x of each line's start in the box
    float width = 0.f;
    float height = 0.f; // lines x line height
};

struct TextMetricsSource {
    std::function<float(char32_t)> advance;
    std::function<float(char32_t, char32_t)> kerning; // may be empty
};

TextLayoutResult layoutText(const std::u32string& text, const TextMetricsSource& metrics, float lineHeight,
                            TextHAlignment alignment, float wrapWidth = 0.f);

} // namespace ke
