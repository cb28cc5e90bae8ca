// The 777 slot's pay-line pictures: the machine's five lines (image/line/payline_N.png, drawn over the reels
// all at once) and the rules page's five diagrams (image/hint/paylines.png). Every line's number badges stay
// clear of the other lines' badges, and the page lights each diagram in its line's colour on the machine.
#include "ContentFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

const std::string kResources = KOBAL_RESOURCES_DIR;

kc::Png payLine(int line) {
    return kc::readPng(kResources + "/image/line/payline_" + std::to_string(line) + ".png");
}

const std::uint8_t* at(const kc::Png& png, int x, int y) {
    return &png.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) +
                      static_cast<std::size_t>(x)) *
                     4];
}

// The mean colour of the clearly coloured, opaque pixels of a box (grey, white and the dark outline left
// out): the colour a line is drawn in.
std::array<int, 3> lineColour(const kc::Png& png, int x0, int x1, int y0, int y1) {
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = at(png, x, y);
            const int hi = std::max({p[0], p[1], p[2]});
            const int lo = std::min({p[0], p[1], p[2]});
            if (p[3] == 255 && hi - lo > 120) {
                for (int c = 0; c < 3; ++c) {
                    sum[c] += p[c];
                }
                ++n;
            }
        }
    }
    if (n == 0) {
        return {-1, -1, -1};
    }
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

// The badges sit at the picture's two ends, in columns 32 px wide: no pixel there is drawn by two lines.
TEST(PayLineArt, NoLineNumberHidesUnderAnother) {
    kc::Png lines[5];
    for (int k = 0; k < 5; ++k) {
        lines[k] = payLine(k + 1);
        ASSERT_TRUE(lines[k].ok) << lines[k].error;
        ASSERT_EQ(lines[k].width, lines[0].width);
        ASSERT_EQ(lines[k].height, lines[0].height);
    }
    const int w = lines[0].width;
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) {
            int shared = 0;
            for (int y = 0; y < lines[0].height; ++y) {
                for (int x : {0, w - 32}) {
                    for (int dx = 0; dx < 32; ++dx) {
                        shared += lines[a].alphaAt(x + dx, y) > 64 && lines[b].alphaAt(x + dx, y) > 64;
                    }
                }
            }
            EXPECT_EQ(shared, 0) << "the badges of lines " << a + 1 << " and " << b + 1 << " overlap";
        }
    }
}

// Diagram k of the page (86 px wide, 102 px apart) is lit in the colour line k is drawn in on the machine.
TEST(PayLineArt, TheRulesPageLightsEachLineInTheMachinesColour) {
    const kc::Png page = kc::readPng(kResources + "/image/hint/paylines.png");
    ASSERT_TRUE(page.ok) << page.error;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k + 1);
        const kc::Png line = payLine(k + 1);
        ASSERT_TRUE(line.ok) << line.error;
        const std::array<int, 3> machine = lineColour(line, 0, line.width, 0, line.height);
        const std::array<int, 3> shown = lineColour(page, 15 + 102 * k, 95 + 102 * k, 9, 77);
        ASSERT_GE(machine[0], 0) << "the machine's line has a colour";
        ASSERT_GE(shown[0], 0) << "the page's diagram is lit";
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(machine[c] - shown[c]), 40)
                << "channel " << c << ": machine " << machine[0] << "," << machine[1] << "," << machine[2]
                << " page " << shown[0] << "," << shown[1] << "," << shown[2];
        }
    }
}

} // namespace
