// Raster: the glyph effects of bmfont-gen (outline by dilation, glow by blur, drop shadow, bevel) and their
// compositing into one RGBA cell.
#pragma once

#include "Recipe.h"

#include <functional>
#include <vector>

namespace bmfont {

// A single-channel float image, 0 outside its bounds.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Mask() = default;
    Mask(int w, int h)
        : width(w), height(h), values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0.0f;
        }
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    float& ref(int x, int y) {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Straight-alpha RGBA, 4 floats a pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// Grows the mask by `radius` pixels with a soft one-pixel edge.
Mask dilate(const Mask& in, int radius);

// Approximates a gaussian blur of the given radius with three box passes.
Mask blur(const Mask& in, int radius);

// Composites glow, shadow, outline and the gradient fill of one glyph. `coverage` is the glyph's
// anti-aliased coverage already padded on every side; `gradientT(row)` gives the fill gradient position
// (0 at cap height, 1 at the baseline) of a row of the cell.
Image compose(const Mask& coverage, const Recipe& recipe, const std::function<float(int)>& gradientT);

} // namespace bmfont
