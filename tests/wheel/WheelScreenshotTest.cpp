// The lucky wheel drawn for real (offscreen GL, no display) in both languages, idle and in mid-spin. The
// pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "../screens/OffscreenScreenTest.h"
#include "LuckySpinLayer.h"
#include "PictureChecks.h"
#include "RandomCreator.h"
#include "ui/Button.h"

#include <cstdlib>
#include <string>

namespace {

using namespace ke;

class WheelScreenshotTest : public kt::OffscreenGameTest {
protected:
    LuckySpinLayer* open(LOCALIZATION_KIND language) {
        clearScene(language);
        LuckySpinLayer* wheel = LuckySpinLayer::create();
        scene->addChild(wheel);
        advance(1.6); // the title has dropped in and settled
        return wheel;
    }

    // Mean brightness (0 ... 765) of a box, rows counted from the top of the picture.
    static double brightness(const Image& image, int x0, int y0, int x1, int y1) {
        double total = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = image.pixel(x, y);
                total += p[0] + p[1] + p[2];
                ++n;
            }
        }
        return n ? total / n : 0;
    }
};

TEST_F(WheelScreenshotTest, TheWheelIsDrawnIdleAndInMidSpinInBothLanguages) {
    Image idle[2], mid[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        const std::string lang = i == 0 ? "en" : "zh";
        SCOPED_TRACE(lang);
        LuckySpinLayer* wheel = open(languages[i]);
        idle[i] = shoot("wheel-idle-" + lang + ".png");
        ASSERT_FALSE(idle[i].empty());
        kt::expectRichPicture(idle[i], 90);
        EXPECT_GT(kt::distinctColours(idle[i]), 2000);

        RandomCreator::pushScriptedResults({4, 7, 0}); // x10, 7 degrees past the aim
        wheel->buttonCallBackStart(wheel->buttonSpin, 2);
        ASSERT_TRUE(wheel->isSpinning);
        advance(1.5);
        mid[i] = shoot("wheel-spin-" + lang + ".png");
        ASSERT_FALSE(mid[i].empty());
        // The stage light's half-dark cover lies over the background outside the beams: the lower left
        // corner, below the wheel and beside the bet, is darker than at rest.
        EXPECT_LT(brightness(mid[i], 0, 1036, 90, 1136), 0.75 * brightness(idle[i], 0, 1036, 90, 1136));
        // The disc has turned: its picture differs in the middle ring.
        int moved = 0;
        for (int y = 300; y < 836; y += 4) {
            for (int x = 60; x < 580; x += 4) {
                const uint8_t* a = idle[i].pixel(x, y);
                const uint8_t* b = mid[i].pixel(x, y);
                moved += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90;
            }
        }
        EXPECT_GT(moved, 3000) << "the sectors have moved";
    }
    // The title and captions follow the language: the title's band differs between the two.
    int differing = 0;
    for (int y = 110; y < 210; ++y) {
        for (int x = 60; x < 580; ++x) {
            const uint8_t* a = idle[0].pixel(x, y);
            const uint8_t* b = idle[1].pixel(x, y);
            differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    }
    EXPECT_GT(differing, 3000);
}

} // namespace
