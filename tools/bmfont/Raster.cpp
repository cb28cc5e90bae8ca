// Raster: glyph effects and compositing for bmfont-gen.
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace bmfont {

namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Blends a straight-alpha colour with coverage `a` under the premultiplied pixel `dst` ("over").
void over(float* dst, const Colour& c, float a) {
    // The colour lands on top of what dst holds. White with sa 0.5 on opaque black gives 0.5 in
    // each channel and alpha 1.
    const float sa = clamp01(c.a * a);
    dst[0] = c.r * sa + dst[0] * (1 - sa);
    dst[1] = c.g * sa + dst[1] * (1 - sa);
    dst[2] = c.b * sa + dst[2] * (1 - sa);
    dst[3] = sa + dst[3] * (1 - sa);
}

// Averages 2r + 1 pixels along one axis. Pixels outside the mask count as 0 but still divide the
// sum, so values fade towards the border of the cell.
Mask boxPass(const Mask& in, int r, bool horizontal) {
    Mask out(in.width, in.height);
    const float norm = 1.0f / static_cast<float>(2 * r + 1);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int k = -r; k <= r; ++k) {
                sum += horizontal ? in.at(x + k, y) : in.at(x, y + k);
            }
            out.ref(x, y) = sum * norm;
        }
    }
    return out;
}

} // namespace

// Each pixel takes the largest neighbour value after weighting by distance. Radius 0 returns the
// mask unchanged, so without an outline width compose() works from the plain glyph shape.
Mask dilate(const Mask& in, int radius) {
    if (radius <= 0) {
        return in;
    }
    Mask out(in.width, in.height);
    // The weight is 1 up to the radius and falls to 0 one pixel further. For radius 2, a neighbour
    // at (1, 2) is 2.24 away and counts 0.76.
    const float reach = static_cast<float>(radius) + 1.0f;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float best = 0;
            for (int dy = -radius - 1; dy <= radius + 1; ++dy) {
                for (int dx = -radius - 1; dx <= radius + 1; ++dx) {
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    const float w = clamp01(reach - d);
                    if (w > 0) {
                        best = std::max(best, in.at(x + dx, y + dy) * w);
                    }
                }
            }
            out.ref(x, y) = best;
        }
    }
    return out;
}

Mask blur(const Mask& in, int radius) {
    if (radius <= 0) {
        return in;
    }
    // Three passes reach 3r pixels in all: radius 8 gives r = 4 and a reach of 12. Radius 1 and 2
    // both give r = 1.
    const int r = std::max(1, radius / 2);
    Mask m = in;
    for (int pass = 0; pass < 3; ++pass) {
        // A horizontal and then a vertical pass equal one square box, with far fewer reads per
        // pixel.
        m = boxPass(boxPass(m, r, true), r, false);
    }
    return m;
}

Image compose(const Mask& coverage, const Recipe& recipe, const std::function<float(int)>& gradientT) {
    Image img;
    img.width = coverage.width;
    img.height = coverage.height;
    img.rgba.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4, 0.0f);

    // Glow and shadow are both built from this mask, so they follow the outlined shape and not the
    // bare glyph. The cell does not grow; whatever reaches past the padding in coverage is cut
    // off.
    const Mask outline = dilate(coverage, recipe.outlineWidth);
    const Mask glow = recipe.glowRadius > 0 ? blur(dilate(outline, recipe.glowRadius / 2), recipe.glowRadius)
                                            : Mask(coverage.width, coverage.height);
    const Mask soft = blur(coverage, 2);

    for (int y = 0; y < img.height; ++y) {
        const Colour base = recipe.fillAt(gradientT(y));
        for (int x = 0; x < img.width; ++x) {
            float* px = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                                   static_cast<std::size_t>(x)) *
                                  4];
            // Layers go from bottom to top: glow, shadow, outline, fill. The order matters, as
            // each one covers those before it.
            if (recipe.glowRadius > 0) {
                over(px, recipe.glow, glow.at(x, y));
            }
            if (recipe.shadowOffset > 0) {
                // Reading up and to the left moves the shadow down and to the right, by half as
                // much sideways: an offset of 4 shifts it 4 down and 2 right.
                over(px, recipe.shadow, outline.at(x - recipe.shadowOffset / 2, y - recipe.shadowOffset));
            }
            if (recipe.outlineWidth > 0) {
                over(px, recipe.outline, outline.at(x, y));
            }
            const float cov = coverage.at(x, y);
            if (cov > 0) {
                // Light from above: brighten edges facing up, darken edges facing down.
                const float slope = soft.at(x, y + 1) - soft.at(x, y - 1);
                const float light = recipe.bevel * std::max(-1.0f, std::min(1.0f, slope * 2.0f));
                Colour c = base;
                if (light > 0) {
                    // Moves the channel towards white by the share light: 0.4 with light 0.5
                    // becomes 0.7.
                    c.r += (1 - c.r) * light;
                    c.g += (1 - c.g) * light;
                    c.b += (1 - c.b) * light;
                } else {
                    // light is negative or 0 here, and darkening is held to 60 %: light -1 leaves
                    // 0.4 of the colour.
                    c.r *= 1 + light * 0.6f;
                    c.g *= 1 + light * 0.6f;
                    c.b *= 1 + light * 0.6f;
                }
                over(px, c, cov);
            }
        }
    }
    // Back to straight alpha.
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        const float a = img.rgba[i + 3];
        // Pixels with no alpha stay at zero, which also avoids a division by zero.
        if (a > 0) {
            img.rgba[i] = clamp01(img.rgba[i] / a);
            img.rgba[i + 1] = clamp01(img.rgba[i + 1] / a);
            img.rgba[i + 2] = clamp01(img.rgba[i + 2] / a);
        }
    }
    return img;
}

} // namespace bmfont
