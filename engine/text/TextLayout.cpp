// text: line breaking and horizontal placement.
#include "text/TextLayout.h"

#include <algorithm>

namespace ke {

namespace {

// Only these three count as blanks: a no-break space (U+00A0) gives no break and is not dropped at
// a wrap.
bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Ideographs, kana, hangul and full-width forms may break on either side.
bool isCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

struct Line {
    std::size_t begin, end; // [begin, end) in the paragraph
};

} // namespace

// Works in two passes: every line is broken and measured from its own x = 0, then shifted by its
// alignment offset, because without wrapping the box width is known only after the last line.
// Empty text returns zero lines and zero height.
TextLayoutResult layoutText(const std::u32string& text, const TextMetricsSource& metrics, float lineHeight,
                            TextHAlignment alignment, float wrapWidth) {
    TextLayoutResult out;
    if (text.empty()) {
        return out;
    }
    const auto advance = [&](char32_t c) { return metrics.advance ? metrics.advance(c) : 0.f; };
    const auto kern = [&](char32_t a, char32_t b) { return metrics.kerning ? metrics.kerning(a, b) : 0.f; };

    // Starting with one paragraph keeps text without a break as one line. "a\n" gives two
    // paragraphs, the second empty. Dropping '\r' makes "\r\n" a single break.
    std::vector<std::u32string> paragraphs(1);
    for (char32_t c : text) {
        if (c == U'\n') {
            paragraphs.emplace_back();
        } else if (c != U'\r') {
            paragraphs.back().push_back(c);
        }
    }

    struct PlacedLine {
        std::vector<LaidOutGlyph> glyphs;
        float width = 0.f;
    };
    std::vector<PlacedLine> lines;

    for (const std::u32string& p : paragraphs) {
        std::size_t start = 0;
        // The test comes last so that an empty paragraph still adds a line of zero width, which
        // counts in the height.
        do {
            // Grow the line from `start` until it overflows the wrapping width.
            std::size_t end = start;
            std::size_t lastBreak = std::string::npos; // line may end before this index
            float pen = 0.f;
            while (end < p.size()) {
                const char32_t c = p[end];
                const float step = (end > start ? kern(p[end - 1], c) : 0.f) + advance(c);
                // Requiring end > start puts at least one character on each line of a non-empty
                // paragraph, so the loop advances even when one glyph is wider than the wrapping
                // width. Blanks may run past the width.
                if (wrapWidth > 0.f && end > start && !isBlank(c) && pen + step > wrapWidth) {
                    break;
                }
                if (end > start && (isBlank(c) || isCJK(c) || isCJK(p[end - 1]))) {
                    lastBreak = end;
                }
                pen += step;
                ++end;
            }
            std::size_t next = end;
            // With advances of 10, no kerning and a width of 45, "ab cde" overflows at 'd', so the
            // line goes back to the blank at index 2: "ab", then "cde". Next to a CJK character
            // the overflow point is itself a valid break, and without any earlier break the word
            // is split there.
            if (end < p.size() && lastBreak != std::string::npos && !isCJK(p[end]) && !isCJK(p[end - 1]) &&
                !isBlank(p[end])) {
                // Inside a word: go back to the last opportunity.
                end = lastBreak;
                next = lastBreak;
            }
            // Blanks at a wrap belong to neither line.
            std::size_t visibleEnd = end;
            // Blanks that end a paragraph are kept and count in the line's width.
            if (next < p.size()) {
                while (visibleEnd > start && isBlank(p[visibleEnd - 1])) {
                    --visibleEnd;
                }
                while (next < p.size() && isBlank(p[next])) {
                    ++next;
                }
            }
            PlacedLine line;
            // Measured again because the end may have moved back. The first character gets no
            // kerning, so no pair spans a wrap.
            float x = 0.f;
            for (std::size_t i = start; i < visibleEnd; ++i) {
                if (i > start) {
                    x += kern(p[i - 1], p[i]);
                }
                line.glyphs.push_back({p[i], x, static_cast<int>(lines.size())});
                x += advance(p[i]);
            }
            line.width = x;
            lines.push_back(std::move(line));
            start = next;
        } while (start < p.size());
    }

    float boxWidth = wrapWidth > 0.f ? wrapWidth : 0.f;
    for (const PlacedLine& l : lines) {
        if (wrapWidth <= 0.f) {
            boxWidth = std::max(boxWidth, l.width);
        }
    }
    for (PlacedLine& l : lines) {
        float offset = 0.f;
        // In a box of 100, a line of 60 starts at 20 when centred and at 40 when placed right.
        if (alignment == TextHAlignment::CENTER) {
            offset = (boxWidth - l.width) / 2.f;
        } else if (alignment == TextHAlignment::RIGHT) {
            offset = boxWidth - l.width;
        }
        out.lineWidths.push_back(l.width);
        out.lineOffsets.push_back(offset);
        for (LaidOutGlyph g : l.glyphs) {
            g.x += offset;
            out.glyphs.push_back(g);
        }
    }
    out.width = boxWidth;
    out.height = lineHeight * static_cast<float>(lines.size());
    return out;
}

} // namespace ke
