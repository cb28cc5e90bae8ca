// Checks on screenshots that tell a finished picture from a blank or broken one.
#pragma once

#include "base/Geometry.h"
#include "render/Image.h"

#include <algorithm>

#include <string>

namespace ke {
class Node;
}

namespace kt {

// Distinct RGB colours in the picture, sampling every `step`-th pixel of every `step`-th row.
int distinctColours(const ke::Image& image, int step = 1);
// Pixels that are not plain black (their channels add up to more than 30).
int litPixels(const ke::Image& image);
// Real drawing: more than a thousand colours, and more than `minLitPercent` % of the pixels lit.
void expectRichPicture(const ke::Image& image, int minLitPercent);
// Writes the picture to the tests' artifacts folder (build/test-artifacts/NAME) for a person to look at;
// a failed write fails the test.
void saveArtifact(const ke::Image& image, const std::string& name);

// Pixels of a box (design coordinates: rows counted from the bottom of the picture) that pass
// `test(r, g, b)`.
template <class F> int countPixels(const ke::Image& image, int x0, int x1, int y0, int y1, F test) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = image.pixel(x, image.height - 1 - y);
            n += test(p[0], p[1], p[2]);
        }
    }
    return n;
}

// Pixels of such a box that differ clearly between two pictures (their channels apart by more than
// `threshold` in all).
int differingPixels(const ke::Image& a, const ke::Image& b, int x0, int x1, int y0, int y1,
                    int threshold = 60);

// A node's box on the screen (design coordinates, y up), from its content box through its world transform.
ke::Rect worldBox(const ke::Node* node);

// The same counts over a box given as a rectangle, clipped to the picture.
template <class F> int countPixels(const ke::Image& image, const ke::Rect& box, F test) {
    return countPixels(image, std::max(0, int(box.getMinX())), std::min(image.width, int(box.getMaxX())),
                       std::max(0, int(box.getMinY())), std::min(image.height, int(box.getMaxY())), test);
}
int differingPixels(const ke::Image& a, const ke::Image& b, const ke::Rect& box, int threshold = 60);

} // namespace kt
