// Labels drawn by the GL renderer offscreen (no display): where their pixels land.
#include "EngineTest.h"
#include "TextFixtures.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/TextureCache.h"
#include "text/BMFont.h"
#include "text/Label.h"

#include <algorithm>
#include <memory>

namespace {

using namespace ke;

// The box of pixels a predicate holds for, in design coordinates (y up; the framebuffer is 640 x 1136).
struct PixelBox {
    // The minimums start huge and the maximums at -1, so the first matching pixel replaces them
    // all. Without a match they mean nothing, so check empty() first. The maximums are inclusive.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
    bool empty() const { return count == 0; }
};

// Scans the whole frame and passes only red, green and blue to the predicate, not alpha.
template <class F> PixelBox boxOf(const Image& frame, F pred) {
    PixelBox b;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            if (pred(p[0], p[1], p[2])) {
                // Image rows count from the top, design coordinates from the bottom: in a frame
                // 1136 high, row 0 becomes y = 1135.
                const int dy = frame.height - 1 - y;
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, dy);
                b.maxY = std::max(b.maxY, dy);
                ++b.count;
            }
        }
    }
    return b;
}

class LabelRenderTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Fonts and textures cached by an earlier test may belong to a GL context that is gone, so
        // they are dropped before the new one is made.
        BMFont::clearCache();
        TextureCache::getInstance()->removeAllTextures();
        gl = OffscreenGL::create(640, 1136);
        ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
        gl->install();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The caches are emptied while the context still exists, because GL textures can only be
        // released through it. The context goes last.
        BMFont::clearCache();
        TextureCache::getInstance()->removeAllTextures();
        gl.reset();
    }
    // Runs a frame first, so changes made to a label since the last call are in the pixels.
    Image drawFrame() {
        step();
        return gl->readPixels();
    }
    std::unique_ptr<OffscreenGL> gl;
};

// Counts a pixel as drawn if one channel is clearly bright, which relies on a dark background.
const auto lit = [](int r, int g, int b) { return r > 100 || g > 100 || b > 100; };

TEST_F(LabelRenderTest, ABitmapLabelsPixelsCoverItsLetters) {
    const std::string fnt = kt::writeTestBMFont(*dir);
    Label* label = Label::createWithBMFont(fnt, "AB");
    label->setPosition(320.f, 568.f);
    label->setScale(4.f);
    scene->addChild(label);
    // Box 20 x 20 around its middle, scaled 4: A spans x 1..9 and B 8..18 of it, both y 4..16.
    const PixelBox b = boxOf(drawFrame(), lit);
    ASSERT_FALSE(b.empty());
    // Worked out, x runs from 320 - 36 = 284 to 320 + 32 = 352 and y from 544 to 592. The + 1
    // turns the last covered pixel into the far edge.
    EXPECT_NEAR(b.minX, 320 + (1 - 10) * 4, 1);
    EXPECT_NEAR(b.maxX + 1, 320 + (18 - 10) * 4, 1);
    EXPECT_NEAR(b.minY, 568 + (4 - 10) * 4, 1);
    EXPECT_NEAR(b.maxY + 1, 568 + (16 - 10) * 4, 1);
    // The scale of 4 makes 16 pixels of each font pixel: 16 x 12 x 16 = 3072, of which nine
    // tenths, 2764, must be lit.
    EXPECT_GT(b.count, (8 + 10 - 2) * 12 * 16 * 9 / 10); // the letters are solid

    label->setColor(Color3B(255, 0, 0));
    const Image red = drawFrame();
    // Tinting must recolour the same pixels, so the count may differ by only 5 percent, and no
    // green may be left over from the white letters.
    EXPECT_NEAR(boxOf(red, [](int r, int g, int bl) { return r > 100 && g < 30 && bl < 30; }).count, b.count,
                b.count / 20);
    EXPECT_EQ(boxOf(red, [](int, int g, int) { return g > 100; }).count, 0);
    label->setVisible(false);
    EXPECT_TRUE(boxOf(drawFrame(), lit).empty());
}

TEST_F(LabelRenderTest, ASystemLabelDrawsInsideItsBoxAndItsOutlineWidensIt) {
    Label* label = Label::createWithSystemFont("Coins 123", "Arail", 40.f);
    label->setTextColor(Color4B(255, 255, 0, 255));
    label->setPosition(320.f, 568.f);
    scene->addChild(label);
    const Rect box = label->getBoundingBox();
    const auto yellow = [](int r, int g, int b) { return r > 150 && g > 150 && b < 80; };
    const PixelBox plain = boxOf(drawFrame(), yellow);
    ASSERT_FALSE(plain.empty());
    EXPECT_GE(plain.minX, box.getMinX() - 1);
    EXPECT_LE(plain.maxX, box.getMaxX() + 1);
    EXPECT_GE(plain.minY, box.getMinY() - 1);
    EXPECT_LE(plain.maxY, box.getMaxY() + 1);
    // Being inside the box is not enough, as a tiny text would be too; it must also fill most of
    // the width and stand over 24 pixels high.
    EXPECT_GT(plain.maxX - plain.minX, box.size.width * 0.85f); // the text spans its box
    EXPECT_GT(plain.maxY - plain.minY, 40 * 0.6f);

    label->enableOutline(Color4B(255, 0, 0, 255), 4);
    const Image outlined = drawFrame();
    const PixelBox ring = boxOf(outlined, [](int r, int g, int b) { return r > 150 && g < 80 && b < 80; });
    const PixelBox all = boxOf(outlined, lit);
    ASSERT_FALSE(ring.empty());
    // An outline of 4 sticks out on both sides, so each extent grows by 8.
    EXPECT_NEAR(all.maxX - all.minX, plain.maxX - plain.minX + 8, 2);
    EXPECT_NEAR(all.maxY - all.minY, plain.maxY - plain.minY + 8, 2);
    // The letters are drawn over their outline.
    EXPECT_NEAR(boxOf(outlined, yellow).count, plain.count, plain.count / 10);
}

TEST_F(LabelRenderTest, ChineseTextFromTheFallbackFontReachesTheScreen) {
    // Two characters of three UTF-8 bytes each.
    Label* label = Label::createWithSystemFont("\xE9\x87\x91\xE5\xB8\x81", "Arail", 60.f); // 金币
    label->setPosition(320.f, 568.f);
    scene->addChild(label);
    const PixelBox b = boxOf(drawFrame(), lit);
    ASSERT_FALSE(b.empty());
    // At size 60 a single character would not reach 100 pixels, so both must have been drawn.
    EXPECT_GT(b.maxX - b.minX, 100);
    EXPECT_GT(b.count, 600);
}

} // namespace
