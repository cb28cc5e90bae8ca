// The three-cats card drawn for real (offscreen GL, no display) in both languages: idle with every cell
// under its foil, and in mid-play with two cells scratched off (a lucky cat and a plain one) and the rest
// still covered. The pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "../screens/OffscreenScreenTest.h"
#include "CatCoverNode.h"
#include "CatDraws.h"
#include "CatLayer.h"
#include "render/Sprite.h"
#include "ui/Button.h"

#include <cstdlib>
#include <string>

namespace {

using namespace ke;
using kt::differingPixels;

class CatScreenshotTest : public kt::OffscreenGameTest {
protected:
    void beforeRecord() override { RandomCreator::setThreadDrawSource(&kt::DrawRecorder::draw, &draws); }
    void TearDown() override {
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
        kt::OffscreenGameTest::TearDown();
    }

    CatLayer* open(LOCALIZATION_KIND language) {
        clearScene(language);
        CatLayer* cats = CatLayer::create();
        scene->addChild(cats);
        step();
        advance(1.2); // the panel has popped in and the title's wave has ended
        return cats;
    }
    void tap(Node* node) {
        const Size& size = node->getContentSize();
        run.tap(node->convertToWorldSpace(Vec2(size.width / 2.f, size.height / 2.f)));
    }

    // The mean colour of a 20 x 20 patch around a design point (y up).
    struct Rgb {
        int r, g, b;
    };
    static Rgb patch(const Image& image, int cx, int cy) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = cy - 10; y < cy + 10; ++y) {
            for (int x = cx - 10; x < cx + 10; ++x) {
                const uint8_t* p = image.pixel(x, image.height - 1 - y);
                r += p[0];
                g += p[1];
                b += p[2];
                ++n;
            }
        }
        return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    }
    // Where to look at cell (c, r): in its lower left quarter, clear of the cover's paw and the cat's face.
    static Rgb cellPatch(const Image& image, int c, int r) {
        return patch(image, 160 * c + 110, 590 - 160 * r);
    }
    static bool foil(const Rgb& p) { return p.r > 150 && p.g > 150 && p.b > 160 && std::abs(p.r - p.b) < 60; }
    static bool luckyTile(const Rgb& p) { return p.r > 180 && p.b < 130 && p.r > p.b + 80; }
    static bool blueTile(const Rgb& p) { return p.b > p.r + 40; }
    static std::string show(const Rgb& p) {
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    }

    kt::DrawRecorder draws;
};

TEST_F(CatScreenshotTest, TheCardIdleAndHalfScratchedInBothLanguages) {
    Image idle[2], playing[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "English" : "Chinese");
        CatLayer* cats = open(languages[i]);
        idle[i] = shoot(i == 0 ? "cats-idle-en.png" : "cats-idle-zh.png");
        kt::expectRichPicture(idle[i], 60);
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                EXPECT_TRUE(foil(cellPatch(idle[i], c, r)))
                    << c << r << ": " << show(cellPatch(idle[i], c, r));
            }
        }

        // A winning card with its lucky cats in the middle row; the lucky cat on the left and the plain head
        // above it scratched off.
        draws.answers = {1, 4, 20, 0, 1, 0, 0, 0, 0, 0, 0};
        draws.next = 0;
        tap(cats->buttonStart);
        tap(cats->coverNodes[0][1]->headSprite);
        tap(cats->coverNodes[0][0]->headSprite);
        advance(0.6); // the pieces have flown off and faded
        ASSERT_TRUE(cats->isPlaying);
        playing[i] = shoot(i == 0 ? "cats-playing-en.png" : "cats-playing-zh.png");
        kt::expectRichPicture(playing[i], 60);
        EXPECT_TRUE(luckyTile(cellPatch(playing[i], 0, 1))) << show(cellPatch(playing[i], 0, 1));
        EXPECT_TRUE(blueTile(cellPatch(playing[i], 0, 0))) << show(cellPatch(playing[i], 0, 0));
        for (auto [c, r] : {std::pair{1, 0}, {2, 0}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}) {
            EXPECT_TRUE(foil(cellPatch(playing[i], c, r)))
                << c << r << ": " << show(cellPatch(playing[i], c, r));
        }
        // The start button now says it opens the rest.
        EXPECT_GT(differingPixels(idle[i], playing[i], 220, 420, 25, 80), 500);
    }
    // The captions follow the language: the title, the top prize and the button.
    EXPECT_GT(differingPixels(idle[0], idle[1], 120, 520, 860, 910), 500) << "the title";
    EXPECT_GT(differingPixels(idle[0], idle[1], 170, 470, 806, 832), 200) << "the top prize";
    EXPECT_GT(differingPixels(idle[0], idle[1], 220, 420, 25, 80), 500) << "START";
    EXPECT_GT(differingPixels(playing[0], playing[1], 220, 420, 25, 80), 500) << "OPEN ALL";
}

} // namespace
