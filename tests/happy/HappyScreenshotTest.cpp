// The happy slot drawn for real (offscreen GL, no display) in both languages, idle and with its reels
// turning. The pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "../screens/OffscreenScreenTest.h"
#include "HappySlotLayer.h"
#include "PictureChecks.h"
#include "RandomCreator.h"

#include <cstdlib>
#include <string>

namespace {

using namespace ke;

class HappyScreenshotTest : public kt::OffscreenGameTest {
protected:
    HappySlotLayer* open(LOCALIZATION_KIND language) {
        clearScene(language);
        // The same start digits in both languages: 1, 2 and 3.
        RandomCreator::pushScriptedResults({1, 2, 3});
        HappySlotLayer* screen = HappySlotLayer::create();
        scene->addChild(screen);
        advance(3.1); // the Chinese title has faded in
        return screen;
    }

    // Pixels of a box (rows counted from the top of the picture) that differ clearly between two pictures.
    static int differing(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y += 2) {
            for (int x = x0; x < x1; x += 2) {
                const uint8_t* p = a.pixel(x, y);
                const uint8_t* q = b.pixel(x, y);
                n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 90;
            }
        }
        return n;
    }
};

TEST_F(HappyScreenshotTest, TheHappySlotIsDrawnIdleAndTurningInBothLanguages) {
    Image idle[2], turning[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        const std::string lang = i == 0 ? "en" : "zh";
        SCOPED_TRACE(lang);
        HappySlotLayer* screen = open(languages[i]);
        idle[i] = shoot("happyslot-idle-" + lang + ".png");
        ASSERT_FALSE(idle[i].empty());
        kt::expectRichPicture(idle[i], 95);
        EXPECT_GT(kt::distinctColours(idle[i]), 2000);

        RandomCreator::pushScriptedResults({0, 7}); // 777
        screen->buttonCallBackSpin(nullptr, 2);
        advance(0.65); // six and a half cells down: the digits stand between two cells
        ASSERT_TRUE(screen->isSpinning());
        turning[i] = shoot("happyslot-spin-" + lang + ".png");
        ASSERT_FALSE(turning[i].empty());
        // Each reel window (the picture's rows run from the top: the windows span rows 471 to 721) shows
        // other digits than at rest.
        for (int x0 : {50, 235, 420}) {
            EXPECT_GT(differing(idle[i], turning[i], x0 + 10, 480, x0 + 160, 710), 400) << "reel at " << x0;
        }
        // The background above the machine stands still.
        EXPECT_LT(differing(idle[i], turning[i], 0, 130, 640, 280), 50);
    }
    // The title and the captions follow the language.
    EXPECT_GT(differing(idle[0], idle[1], 60, 300, 540, 390), 1000) << "the title";
    EXPECT_GT(differing(idle[0], idle[1], 100, 820, 540, 870), 300) << "the free-spin hint";
}

} // namespace
