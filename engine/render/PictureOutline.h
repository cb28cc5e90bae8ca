// render: a picture's outline: a convex polygon of a fixed number of corners, in the picture's own pixels
// (origin top-left, y down), that holds every pixel the picture can draw non-zero, linear filtering's reach
// included. A sprite showing the whole picture draws that polygon instead of the picture's rectangle: the
// pixels left out would have added nothing, so the picture is the same and fewer pixels are filled.
// Outlines are made at content build time (tools/atlas-pack) and kept in the atlas index; a picture without
// one draws as its rectangle.
#pragma once

#include <cstdint>

namespace ke {

struct PictureOutline {
    // Every outline has this many corners (some may coincide), so a run of them batches with one index
    // pattern: a fan of kCorners - 2 triangles from the first corner.
    static constexpr int kCorners = 8;

    // Corners in order around the polygon; all zero when the picture has no outline.
    int16_t x[kCorners] = {};
    int16_t y[kCorners] = {};
    bool present = false;

    // Whether the corners make a convex polygon inside a width x height picture, each turn the same way
    // (repeated corners and straight runs allowed) and enclosing some area.
    bool isValidFor(int width, int height) const;
    // Twice the polygon's area, in square pixels.
    long doubleArea() const;
};

} // namespace ke
