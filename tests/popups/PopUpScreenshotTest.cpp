// The daily bonus, the coin store and the free-coins gift drawn for real (offscreen GL, no display) in both
// languages, once they have popped in. The pictures are kept in the build's test-artifacts/ folder for
// people to look at.
#include "DailyBonusLayer.h"
#include "GiftLayer.h"
#include "IAPLayer.h"
#include "LocalizationReader.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace ke;

// Each test passes a make function that builds a pop-up and keeps a pointer in current. shootPopUp
// builds the scene from scratch around it, and the test then measures boxes on the live nodes to
// know where to count pixels in the pictures.
class PopUpScreenshotTest : public kt::OffscreenGameTest {
protected:
    // The pop-up over a screen's background, in one language, `seconds` after it was added.
    Image shootPopUp(const std::function<Node*()>& make, LOCALIZATION_KIND language, double seconds,
                     const std::string& name) {
        // Takes the last picture's pop-up off the scene before make() runs, so nodes reached
        // through current must be measured before the next call.
        scene->removeAllChildren();
        // Set before make(), so the pop-up is already built in this language.
        LocalizationReader::getInstance()->language = language;
        Sprite* bg = Sprite::create("image/common/bg_purple.png");
        bg->setPosition(320.f, 568.f);
        scene->addChild(bg);
        Node* popup = make();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a
        // null pop-up fails the test but still gives a picture of the bare background.
        EXPECT_NE(popup, nullptr);
        if (popup) {
            scene->addChild(popup, 5);
        }
        advance(seconds);
        return shoot(name);
    }

    // Rough colour classes for counting pixels. Gold and orange overlap: (220, 145, 50) is both,
    // so a test should not use one to rule out the other. White is never green, because green must
    // lead both other channels by more than 40.
    static bool red(int r, int g, int b) { return r > 170 && g < 80 && b < 90; }
    static bool gold(int r, int g, int b) { return r > 200 && g > 130 && b < 110; }
    static bool green(int r, int g, int b) { return g > 130 && g > r + 40 && g > b + 40; }
    static bool orange(int r, int g, int b) { return r > 200 && g > 60 && g < 160 && b < 60; }

    Node* current = nullptr; // the pop-up of the last picture
};

TEST_F(PopUpScreenshotTest, TheDailyBonusIsDrawnInBothLanguages) {
    Kobal_Sqlite::getInstance()->currentDailyBonusIndex = 3; // three days stamped, today's waiting
    Rect title, caption, firstDay, fifthDay;
    auto make = [&] {
        DailyBonusLayer* layer = DailyBonusLayer::create();
        // The first child is the layout's root. Here current is the panel, not the layer, because
        // the boxes below are looked up among its children.
        Node* panel = layer->getChildren()[0]->getChildByName("bg_dailybonus_panel");
        current = panel;
        return layer;
    };
    // Measured once, after the English picture has settled, and used for both languages, so the
    // same screen area is compared.
    auto boxes = [&] {
        title = kt::worldBox(current->getChildByName("title_en"));
        caption = kt::worldBox(current->getChildByName("button_get"));
        firstDay = kt::worldBox(current->getChildByName("content_container_0")->getChildByName("day_box"));
        fifthDay = kt::worldBox(current->getChildByName("content_container_4")->getChildByName("day_box"));
    };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "dailybonus-en.png");
    boxes();
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "dailybonus-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
    EXPECT_GT(kt::differingPixels(en, zh, title), 2000) << "DAILY BONUS / 每日奖励";
    EXPECT_GT(kt::differingPixels(en, zh, caption), 800) << "COLLECT / 领取";
    // Containers count from 0: with index 3, container 0 is a past day and container 4 a coming
    // one, clear of today's. The fifth day may hold up to 49 red pixels, so stray edge colours do
    // not fail it.
    for (const Image* shot : {&en, &zh}) {
        EXPECT_GT(kt::countPixels(*shot, firstDay, red), 800) << "the first day is stamped";
        EXPECT_LT(kt::countPixels(*shot, fifthDay, red), 50) << "the fifth day is not";
        EXPECT_GT(kt::countPixels(*shot, fifthDay, gold), 1500) << "its coins and amount";
    }
}

TEST_F(PopUpScreenshotTest, TheCoinStoreIsDrawnInBothLanguages) {
    Rect title, hot, value, plain;
    auto make = [&] {
        IAPLayer* layer = IAPLayer::create();
        current = layer;
        return layer;
    };
    auto badge = [&](const char* offer, const char* name) {
        // An offer is a child of the store, and its own layout root is its first child.
        Node* root = current->getChildByName(offer)->getChildren()[0];
        return kt::worldBox(root->getChildByName(name));
    };
    auto boxes = [&] {
        title = kt::worldBox(current->getChildren()[0]->getChildByName("title_en"));
        value = badge("offer_0", "text_value_en");
        hot = badge("offer_2", "text_hot_en");
        plain = badge("offer_1", "text_hot_en"); // where a badge would be
    };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "store-en.png");
    boxes();
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "store-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
    EXPECT_GT(kt::differingPixels(en, zh, title), 2000) << "COIN STORE / 金币商店";
    EXPECT_GT(kt::differingPixels(en, zh, hot), 200) << "HOT / 热卖";
    EXPECT_GT(kt::differingPixels(en, zh, value), 200) << "BEST VALUE / 超值";
    for (const Image* shot : {&en, &zh}) {
        // The badges found in this same picture are the yardstick for the plain offer: with 1500
        // orange and 1500 green pixels here, it must show fewer than 300 and 150.
        const int greenBadge = kt::countPixels(*shot, value, green);
        const int orangeBadge = kt::countPixels(*shot, hot, orange);
        EXPECT_GT(greenBadge, 1000) << "the best-value badge";
        EXPECT_GT(orangeBadge, 1000) << "the hot badge";
        // Where a badge would be on the 750k offer, only the edge of its coins shows.
        EXPECT_LT(kt::countPixels(*shot, plain, orange), orangeBadge / 5) << "no badge on the 750k offer";
        EXPECT_LT(kt::countPixels(*shot, plain, green), greenBadge / 10) << "no badge on the 750k offer";
    }
}

TEST_F(PopUpScreenshotTest, TheGiftIsDrawnInBothLanguagesAndWithItsWaitClock) {
    Rect adButton;
    auto make = [&] {
        GiftLayer* layer = GiftLayer::create();
        current = layer;
        return layer;
    };
    Image en = shootPopUp(make, LOCALIZATION_EN, 1.0, "gift-en.png");
    // Taken while the English pop-up is still on the scene; the box then serves the Chinese and
    // the waiting pictures too.
    adButton = kt::worldBox(static_cast<GiftLayer*>(current)->buttonAd);
    Image zh = shootPopUp(make, LOCALIZATION_CH, 1.0, "gift-zh.png");
    kt::expectRichPicture(en, 50);
    kt::expectRichPicture(zh, 50);
    EXPECT_GT(kt::differingPixels(en, zh, adButton), 800) << "WATCH / 观看";

    // During the wait after an advertisement the button is greyed and shows the clock in white.
    auto afterAnAdvertisement = [&] {
        Kobal_Sqlite::getInstance()->canTouchAdRemainTime = 15; // the last pop-up has written its copy back
        return make();
    };
    // Longer than the other pictures, so the clock is seen running: the 15 set above has become
    // 13.
    Image waiting = shootPopUp(afterAnAdvertisement, LOCALIZATION_EN, 3.5, "gift-wait-en.png");
    EXPECT_EQ(static_cast<GiftLayer*>(current)->labelCanTouchAdTime->getString(), "00:00:13");
    // Measured against the unlocked button: if that has 4000 green pixels, the locked one must
    // have fewer than 1000.
    EXPECT_LT(kt::countPixels(waiting, adButton, green), kt::countPixels(en, adButton, green) / 4)
        << "the locked button is not the green one";
    EXPECT_GT(
        kt::countPixels(waiting, adButton, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; }),
        300)
        << "the clock's white digits";
}

} // namespace
