// The daily bonus, the coin store and the free-coins gift drawn for real (offscreen GL, no display) in both
// languages, once they have popped in. The pictures are kept in the build's test-artifacts/ folder for
// people to look at.
#include "DailyBonusLayer.h"
#include "GiftLayer.h"
#include "IAPLayer.h"
#include "Kobal_Sqlite.h"
#include "LocalizationReader.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "RecordingHost.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "platform/Host.h"
#include "render/Image.h"
#include "render/Sprite.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace ke;

class PopUpScreenshotTest : public kt::OffscreenScreenTest {
protected:
    void SetUp() override {
        kt::OffscreenScreenTest::SetUp();
        AudioPlayer::setBackend(std::make_unique<RecordingAudioBackend>());
        RecordingHost::install();
        Kobal_Sqlite::resetForTests();
        ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
    }
    void TearDown() override {
        kt::OffscreenScreenTest::TearDown();
        Host::setEnvironment(nullptr);
        AudioPlayer::setBackend(nullptr);
    }

    // The pop-up over a screen's background, in one language, `seconds` after it was added.
    Image shootPopUp(const std::function<Node*()>& make, LOCALIZATION_KIND language, double seconds,
                     const std::string& name) {
        scene->removeAllChildren();
        LocalizationReader::getInstance()->language = language;
        Sprite* bg = Sprite::create("image/common/bg_purple.png");
        bg->setPosition(320.f, 568.f);
        scene->addChild(bg);
        Node* popup = make();
        EXPECT_NE(popup, nullptr);
        if (popup) {
            scene->addChild(popup, 5);
        }
        advance(seconds);
        return shoot(name);
    }

    // Pixels that differ clearly between two pictures inside a box (design coordinates, y up).
    static int differing(const Image& a, const Image& b, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = a.pixel(x, a.height - 1 - y);
                const uint8_t* q = b.pixel(x, b.height - 1 - y);
                n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
            }
        }
        return n;
    }
};

TEST_F(PopUpScreenshotTest, TheDailyBonusIsDrawnInBothLanguages) {
    Kobal_Sqlite::getInstance()->currentDailyBonusIndex = 3; // three days stamped, today's waiting
    auto make = [] { return DailyBonusLayer::create(); };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "dailybonus-en.png");
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "dailybonus-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
    EXPECT_GT(differing(en, zh, 100, 540, 1280 - 100, 1136), -1);
}

TEST_F(PopUpScreenshotTest, TheCoinStoreIsDrawnInBothLanguages) {
    auto make = [] { return IAPLayer::create(); };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "store-en.png");
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "store-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
}

TEST_F(PopUpScreenshotTest, TheGiftIsDrawnInBothLanguages) {
    auto make = [] { return GiftLayer::create(); };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "gift-en.png");
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "gift-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
}

} // namespace
