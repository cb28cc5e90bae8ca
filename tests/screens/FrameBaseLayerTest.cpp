// The screen base and the pop-up base on the headless engine: tag and title bar, the coin queue paid on the
// next frame, the advertisement cool-down, the timed-bonus countdown, the big-win pop-up with its news
// message, touches held back by an open pop-up, and textures freed when the screen goes.
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "MegaWinLayer.h"
#include "PopLayer.h"
#include "TextBanner.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

class BaseLayerTest : public kt::FrameTest {
protected:
    std::string walletText() const { return title()->labelShowCoins->getString(); }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& event : title()->messageBanner->bannerEvents) {
            std::string line;
            for (Node* piece : event->node->getChildren()) {
                if (auto* label = dynamic_cast<Label*>(piece)) {
                    line += label->getString();
                }
            }
            texts.push_back(line);
        }
        return texts;
    }
};

TEST_F(BaseLayerTest, AScreenCarriesItsTagAndItsTitleBarAtZ3) {
    openScreen();
    EXPECT_EQ(screen->getTag(), 111);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->getParent(), screen);
    EXPECT_EQ(title()->getLocalZOrder(), 3);
    EXPECT_EQ(Director::getInstance()->getRunningScene()->getChildByTag(111), screen);
    // A machine's panel offers the way back to the lobby, not contact.
    EXPECT_TRUE(find(titleRoot(), "panel_option/button_mainmenu_en")->isVisible());
    EXPECT_FALSE(find(titleRoot(), "panel_option/button_contact_en")->isVisible());
}

// Cool-down of 15 s: 10, 5, 0 at 5, 10 and 15 s, saved each time; the timer stops at 20 s.
TEST_F(BaseLayerTest, AdvertisementCoolDownRunsDownInStepsOfFiveAndStopsAt20Seconds) {
    Kobal_Sqlite::getInstance()->canTouchAdRemainTime = 15;
    openScreen();
    struct {
        double at;
        int value;
    } const steps[] = {{4.9, 15}, {5.1, 10}, {10.1, 5}, {15.1, 0}};
    for (const auto& s : steps) {
        advance(s.at - run.time());
        EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, s.value) << "at " << s.at << " s";
    }
    EXPECT_EQ(stored().canTouchAdRemainTime, 0);
    EXPECT_TRUE(screen->isScheduled(&BaseLayer::updateAdTouchTime)) << "still running at 15 s";
    advance(20.1 - run.time());
    EXPECT_FALSE(screen->isScheduled(&BaseLayer::updateAdTouchTime)) << "stopped at 20 s";
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 0);
    EXPECT_TRUE(log.contains("stopUpdateAdTouchTime"));
}

TEST_F(BaseLayerTest, NoCoolDownTimerWithoutACoolDownUntilTheGiftStartsOne) {
    Kobal_Sqlite::getInstance()->canTouchAdRemainTime = 0;
    openScreen();
    EXPECT_TRUE(log.contains("continueUpdateAdTouchTime"));
    EXPECT_FALSE(screen->isScheduled(&BaseLayer::updateAdTouchTime));

    // The gift pop-up stops the screen's timer while it counts itself, and starts it when it closes.
    Kobal_Sqlite::getInstance()->canTouchAdRemainTime = 15;
    screen->stopUpdateAdTouchTime();
    screen->continueUpdateAdTouchTime();
    EXPECT_TRUE(screen->isScheduled(&BaseLayer::updateAdTouchTime));
    advance(5.1);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->canTouchAdRemainTime, 10);
}

TEST_F(BaseLayerTest, TimedBonusCountdownAnswersTrueOnlyOnTheSecondItReachesZero) {
    openScreen();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    struct {
        int before;
        bool answer;
        int after;
    } const cases[] = {{2, false, 1}, {1, true, 0}, {0, false, 0}, {-3, false, -3}};
    for (const auto& c : cases) {
        record->bonusRemainTime = c.before;
        EXPECT_EQ(screen->updateDailyBonus(1.f), c.answer) << "from " << c.before;
        EXPECT_EQ(record->bonusRemainTime, c.after) << "from " << c.before;
    }
}

// A purchase reported by the host is paid at the next frame, refreshing the wallet, also under a pop-up.
TEST_F(BaseLayerTest, ACoinEventIsPaidOnTheNextFrameAlsoWhileAPopUpIsOpen) {
    Kobal_Sqlite::getInstance()->money = 1000;
    openScreen();
    PopLayer* popup = PopLayer::create();
    screen->addChild(popup, 200);
    step();
    ThirdPartyManager::getInstance()->insertEvent(EVENT_IAP_SUCCESS, 10000);
    EXPECT_EQ(walletText(), "1000");
    step();
    EXPECT_TRUE(log.contains("coin queue has event"));
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 11000);
    EXPECT_EQ(stored().money, 11000);
    EXPECT_EQ(walletText(), "11000");
    EXPECT_EQ(title()->labelAddMoney->getString(), "+10K");
    EXPECT_EQ(title()->labelAddMoney->getOpacity(), 255);
    EXPECT_EQ(popup->getParent(), screen) << "the pop-up stays open";
}

TEST_F(BaseLayerTest, AnOpenPopUpKeepsEveryTouchFromTheScreenAndItsTitleBar) {
    Kobal_Sqlite::getInstance()->isSoundOpen = true;
    openScreen();
    run.tap(Vec2(320, 500));
    EXPECT_EQ(screen->touchesBegan, 1) << "without a pop-up the screen hears the touch";

    screen->addChild(PopLayer::create(), 200);
    step();
    // Taps on the options button, the buy button and empty screen: none reaches anything beneath.
    tapNode(find(titleRoot(), "button_options"));
    tapNode(find(titleRoot(), "button_buycoins"));
    run.tap(Vec2(320, 500));
    advance(0.5);
    EXPECT_EQ(screen->touchesBegan, 1);
    EXPECT_EQ(title()->panelOption->getScale(), 0.f) << "the panel did not open";
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_TRUE(popups("IAPLayer").empty()) << "the store did not open";
}

TEST_F(BaseLayerTest, ThePopUpVeilIsBlackAtAlpha200AndDoesNotDimItsPanel) {
    PopLayer* popup = PopLayer::create();
    EXPECT_EQ(popup->getColor(), Color3B::BLACK);
    EXPECT_EQ(popup->getOpacity(), 200);
    EXPECT_EQ(popup->getContentSize(), Size(640, 1136));
    Sprite* panel = Sprite::create();
    popup->addChild(panel);
    EXPECT_EQ(panel->getDisplayedOpacity(), 255);
}

TEST_F(BaseLayerTest, ThePopInScalesTo12Then09Then1) {
    openScreen();
    Node* node = Node::create();
    screen->addChild(node);
    PopLayer::popIn(node);
    EXPECT_EQ(node->getScale(), 0.f);
    struct {
        double at;
        float scale;
    } const points[] = {{0.2, 1.2f}, {0.3, 0.9f}, {0.36, 1.0f}, {1.0, 1.0f}};
    for (const auto& p : points) {
        advance(p.at - run.time() + 1e-4);
        EXPECT_NEAR(node->getScale(), p.scale, 0.02f) << "at " << p.at << " s";
    }
}

// Big wins: 100 shows nothing; 101 shows the pop-up for 4.5 s; a mega win posts the news message too.
TEST_F(BaseLayerTest, BigWinPopUpOpensAbove100AndLives4Point5Seconds) {
    Kobal_Sqlite::getInstance()->setName("Alice");
    openScreen(LOCALIZATION_EN, GAME_CAT);

    screen->showWinCongratulations(100, true);
    EXPECT_EQ(screen->megaWinLayer, nullptr);
    EXPECT_TRUE(popups("MegaWinLayer").empty());
    EXPECT_TRUE(title()->messageBanner->bannerEvents.empty());

    screen->showWinCongratulations(101, false);
    ASSERT_NE(screen->megaWinLayer, nullptr);
    EXPECT_EQ(screen->megaWinLayer->getLocalZOrder(), 3);
    EXPECT_TRUE(title()->messageBanner->bannerEvents.empty()) << "a big win posts no news";
    advance(4.4);
    EXPECT_EQ(popups("MegaWinLayer").size(), 1u);
    advance(0.2);
    EXPECT_TRUE(popups("MegaWinLayer").empty());
    EXPECT_EQ(screen->megaWinLayer, nullptr);

    screen->showWinCongratulations(101, true);
    EXPECT_EQ(popups("MegaWinLayer").size(), 1u);
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_EQ(messageTexts()[0], "Alice win 101 in 3Cats, congratulations to Alice !");
}

TEST_F(BaseLayerTest, MegaWinNewsNamesTheMachineInChinese) {
    Kobal_Sqlite::getInstance()->setName("Bob");
    openScreen(LOCALIZATION_CH, GAME_LUCKYSPIN);
    screen->showWinCongratulations(5000, true);
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_NE(messageTexts()[0].find("幸运大转盘"), std::string::npos) << messageTexts()[0];
}

// A second big win while the first is shown takes its place: the first must not stay on the screen.
TEST_F(BaseLayerTest, ASecondBigWinReplacesTheFirstAndBothAreGoneInTime) {
    openScreen();
    screen->showWinCongratulations(500, false);
    advance(2.0);
    screen->showWinCongratulations(600, false);
    EXPECT_EQ(popups("MegaWinLayer").size(), 1u);
    advance(4.4);
    EXPECT_EQ(popups("MegaWinLayer").size(), 1u) << "the second lives its own 4.5 s";
    advance(0.2);
    EXPECT_TRUE(popups("MegaWinLayer").empty());
    EXPECT_EQ(screen->megaWinLayer, nullptr);
}

TEST_F(BaseLayerTest, LeavingTheScreenStopsTheQueueCheckAndFreesUnusedTextures) {
    openScreen();
    TextureCache* cache = TextureCache::getInstance();
    ASSERT_NE(cache->addImage("image/common/bg_red.png"), nullptr); // cached, used by nothing
    step();
    ASSERT_NE(cache->getTextureForKey("image/title/titlebar_bg.png"), nullptr);
    screen->retain();
    screen->removeFromParent();
    EXPECT_FALSE(screen->isScheduled(&BaseLayer::updateThirdPartyEventQueue));
    EXPECT_EQ(cache->getTextureForKey("image/common/bg_red.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("image/title/titlebar_bg.png"), nullptr) << "still in use";
    screen->release();
    screen = nullptr;
}

} // namespace
