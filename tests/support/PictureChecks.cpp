/*
 * Measures pictures for the drawing tests: how many colours and lit pixels they hold, and how far
 * two of them differ within a region. Regions are given with y upwards, as nodes are placed, and
 * are flipped to the picture's top-down rows when pixels are read.
 */
#include "PictureChecks.h"

#include "scene/Node.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>

namespace kt {

int distinctColours(const ke::Image& image, int step) {
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; y += step) {
        for (int x = 0; x < image.width; x += step) {
            const uint8_t* p = image.pixel(x, y);
            // Packs the three channels into one key; alpha is ignored.
            colours.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    }
    return static_cast<int>(colours.size());
}

int litPixels(const ke::Image& image) {
    int lit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            // Near-black still counts as dark: (10, 10, 10) sums to 30 and is not lit.
            lit += (p[0] + p[1] + p[2]) > 30;
        }
    }
    return lit;
}

void expectRichPicture(const ke::Image& image, int minLitPercent) {
    EXPECT_GT(distinctColours(image), 1000);
    // Cross-multiplied to avoid rounding: at 50 percent, 640 x 1136 needs more than 363520 lit
    // pixels.
    EXPECT_GT(static_cast<long long>(litPixels(image)) * 100,
              static_cast<long long>(image.width) * image.height * minLitPercent);
}

void saveArtifact(const ke::Image& image, const std::string& name) {
    std::filesystem::create_directories(KOBAL_TEST_ARTIFACTS_DIR);
    std::string why;
    EXPECT_TRUE(ke::writePNG(std::string(KOBAL_TEST_ARTIFACTS_DIR) + "/" + name, image, why)) << why;
}

// The bounds are not clamped here, so they must lie within both pictures; the upper ones are
// exclusive.
int differingPixels(const ke::Image& a, const ke::Image& b, int x0, int x1, int y0, int y1, int threshold) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = a.pixel(x, a.height - 1 - y);
            const uint8_t* q = b.pixel(x, b.height - 1 - y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold;
        }
    }
    return n;
}

ke::Rect worldBox(const ke::Node* node) {
    const ke::Vec2 a = node->convertToWorldSpace(ke::Vec2(0.f, 0.f));
    const ke::Vec2 b =
        node->convertToWorldSpace(ke::Vec2(node->getContentSize().width, node->getContentSize().height));
    return ke::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

int differingPixels(const ke::Image& a, const ke::Image& b, const ke::Rect& box, int threshold) {
    // Cuts the box to picture `a`, so `b` must be at least as large. A box wholly outside gives
    // empty loops and 0.
    return differingPixels(a, b, std::max(0, int(box.getMinX())), std::min(a.width, int(box.getMaxX())),
                           std::max(0, int(box.getMinY())), std::min(a.height, int(box.getMaxY())),
                           threshold);
}

} // namespace kt
