// The wallet changes every screen makes through its base: a credit saved and shown with its add-money
// label, a stake taken only when the wallet covers it, and the coin queue and the level-up reward paying
// through that same credit, near the top of the wallet too.
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {

using namespace ke;

class WalletTest : public kt::FrameTest {
protected:
    // Stores `money` as a previous play would have, then opens the screen.
    void openWith(int money) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = money;
        ASSERT_TRUE(record->saveUserData());
        openScreen();
    }
    std::string walletText() const { return title()->labelShowCoins->getString(); }
    std::string addMoneyText() const { return title()->labelAddMoney->getString(); }
    bool addMoneyShown() const { return title()->labelAddMoney->getOpacity() == 255; }
};

TEST_F(WalletTest, ACreditIsHeldWithinTheWalletSavedAndShownWithItsAmount) {
    struct {
        const char* what;
        int money;
        int64_t coins;
        bool answer;
        int after;
        const char* added; // the add-money label, or nullptr when it does not run
    } const cases[] = {
        {"an ordinary credit", 1000, 500, true, 1500, "+500"},
        {"up to the top exactly", INT_MAX - 100, 100, true, INT_MAX, "+100"},
        {"one past the top", INT_MAX - 100, 101, false, INT_MAX, "+101"},
        {"more than an int", 0, int64_t{INT_MAX} + 1, false, INT_MAX, "+2147483K"},
        {"a negative credit", 1000, -100, false, 1000, nullptr},
    };
    for (const auto& c : cases) {
        openWith(c.money);
        EXPECT_EQ(screen->creditMoney(c.coins), c.answer) << c.what;
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, c.after) << c.what;
        EXPECT_EQ(stored().money, c.after) << c.what;
        EXPECT_EQ(walletText(), std::to_string(c.after)) << c.what;
        if (c.added) {
            EXPECT_TRUE(addMoneyShown()) << c.what;
            EXPECT_EQ(addMoneyText(), c.added) << c.what;
        } else {
            EXPECT_FALSE(addMoneyShown()) << c.what;
        }
        screen->removeFromParent();
    }
}

TEST_F(WalletTest, AStakeIsTakenOnlyWhenTheWalletCoversIt) {
    struct {
        const char* what;
        int money;
        int64_t stake;
        bool taken;
        int after;
    } const cases[] = {
        {"the whole wallet exactly", 555, 555, true, 0},
        {"short by one", 554, 555, false, 554},
        {"a negative stake", 1000, -555, false, 1000},
    };
    for (const auto& c : cases) {
        openWith(c.money);
        const int pulsesBefore = effectCount("sound/money_runout.mp3");
        EXPECT_EQ(screen->takeMoney(c.stake), c.taken) << c.what;
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, c.after) << c.what;
        EXPECT_EQ(stored().money, c.after) << c.what;
        EXPECT_EQ(walletText(), std::to_string(c.after)) << c.what;
        EXPECT_FALSE(addMoneyShown()) << c.what << ": a stake shows no add-money label";
        // A refused stake pulses the wallet red; a taken one does not.
        EXPECT_EQ(effectCount("sound/money_runout.mp3") - pulsesBefore, c.taken ? 0 : 1) << c.what;
        EXPECT_EQ(title()->labelShowCoins->getColor() == Color3B::RED, !c.taken) << c.what;
        screen->removeFromParent();
    }
}

TEST_F(WalletTest, ACreditWithNoScreenRunningIsStillSaved) {
    Kobal_Sqlite::getInstance()->money = INT_MAX - 1;
    EXPECT_FALSE(BaseLayer::creditMoney(nullptr, 500));
    EXPECT_EQ(stored().money, INT_MAX);
}

// Leaving a machine while its experience bar still fills: the level reward owed is paid as the old screen
// leaves, after the new one was built; the new screen's wallet shows it once it has entered.
TEST_F(WalletTest, TheNextScreenShowsWhatTheLeavingScreenPaid) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->expLevel = 1;
    record->currentExp = 0;
    openWith(45000);
    title()->updateLabelExp(8000); // level 2, its 100 coins owed until the pop-up opens
    advance(0.5);
    kt::PlainScreen* next = kt::PlainScreen::create(GAME_LINE);
    ASSERT_NE(next, nullptr);
    Scene* nextScene = Scene::create();
    nextScene->addChild(next);
    Director::getInstance()->replaceScene(nextScene);
    step();
    screen = next;
    scene = nextScene;
    EXPECT_EQ(stored().money, 45100);
    EXPECT_EQ(walletText(), "45100");

    // Paid with no screen of its own while this one runs: its wallet shows it too.
    EXPECT_TRUE(BaseLayer::creditMoney(nullptr, 900));
    EXPECT_EQ(walletText(), "46000");
    EXPECT_FALSE(addMoneyShown());
}

TEST_F(WalletTest, TheCoinQueueAndTheLevelUpRewardPayThroughTheOneCredit) {
    // A purchase near the top of the wallet.
    openWith(INT_MAX - 100);
    ThirdPartyManager::getInstance()->insertEvent("com.kobal.slotmachine.iap.2000k");
    step();
    EXPECT_EQ(stored().money, INT_MAX);
    EXPECT_EQ(walletText(), "2147483647");
    EXPECT_EQ(addMoneyText(), "+2000K");
    EXPECT_EQ(log.count("wallet is full, credit capped"), 1) << log.dump();
    screen->removeFromParent();

    // The level-up reward near the top.
    log.clear();
    openWith(INT_MAX - 50);
    screen->addChild(LevelUpLayer::create(100), 200);
    step();
    run.tap(Vec2(320, 600));
    advance(0.9);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, INT_MAX);
    EXPECT_EQ(stored().money, INT_MAX);
    EXPECT_EQ(walletText(), "2147483647");
    EXPECT_EQ(addMoneyText(), "+100");
    EXPECT_EQ(log.count("wallet is full, credit capped"), 1) << log.dump();
}

} // namespace
