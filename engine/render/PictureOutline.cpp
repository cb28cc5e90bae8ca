/*
 * Measures an outline and checks that it is convex and inside its picture, using whole-number
 * cross products so that no rounding enters the tests.
 */
#include "render/PictureOutline.h"

namespace ke {

// Shoelace sum, left doubled to stay whole; the sign depends only on the winding and is dropped. A
// 4 x 3 rectangle gives 24, and repeated corners add nothing.
long PictureOutline::doubleArea() const {
    long sum = 0;
    for (int i = 0; i < kCorners; ++i) {
        const int j = (i + 1) % kCorners;
        sum += static_cast<long>(x[i]) * y[j] - static_cast<long>(x[j]) * y[i];
    }
    return sum < 0 ? -sum : sum;
}

bool PictureOutline::isValidFor(int width, int height) const {
    if (!present) {
        return false;
    }
    for (int i = 0; i < kCorners; ++i) {
        if (x[i] < 0 || x[i] > width || y[i] < 0 || y[i] > height) {
            return false;
        }
    }
    // Convex: every corner on the same side of each edge's line (or on it), the same side for all edges.
    int side = 0;
    for (int i = 0; i < kCorners; ++i) {
        const int j = (i + 1) % kCorners;
        if (x[i] == x[j] && y[i] == y[j]) {
            continue;
        }
        for (int k = 0; k < kCorners; ++k) {
            const long cross = static_cast<long>(x[j] - x[i]) * (y[k] - y[i]) -
                               static_cast<long>(y[j] - y[i]) * (x[k] - x[i]);
            if (cross == 0) {
                continue;
            }
            const int sign = cross > 0 ? 1 : -1;
            if (side != 0 && sign != side) {
                return false;
            }
            side = sign;
        }
    }
    // Corners all on one line pass the loop with side still 0; their zero area rejects them here.
    return doubleArea() > 0;
}

} // namespace ke
