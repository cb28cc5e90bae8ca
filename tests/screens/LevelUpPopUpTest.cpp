// The level-up pop-up and the unlock pop-up as a player meets them: the gift box opened by a touch, the
// reward paid once, the unlock announcement after the level-up when a machine's level was just reached,
// and the unlock pop-up's two buttons.
#include "ExpProgressBar.h"
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "RandomCreator.h"
#include "TitleLayer.h"
#include "UnlockNewGameLayer.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <string>

namespace {

using namespace ke;

class LevelUpPopUpTest : public kt::FrameTest {
protected:
    LevelUpLayer* levelUp() const {
        auto found = popups("LevelUpLayer");
        return found.empty() ? nullptr : static_cast<LevelUpLayer*>(found[0]);
    }
    UnlockNewGameLayer* unlock() const {
        auto found = popups("UnlockNewGameLayer");
        return found.empty() ? nullptr : static_cast<UnlockNewGameLayer*>(found[0]);
    }
    // The unlock pop-up's "node_content".
    Node* unlockContent() const {
        UnlockNewGameLayer* popup = unlock();
        if (!popup) {
            return nullptr;
        }
        for (Node* child : popup->getChildren()) {
            if (Node* c = child->getChildByName("node_content")) {
                return c;
            }
        }
        return nullptr;
    }
    // A pop-up of 250 coins, its box shut or just opened, and then the game's end.
    void endBeforeThePayment(bool opened) {
        Kobal_Sqlite::getInstance()->money = 1000;
        Kobal_Sqlite::getInstance()->saveUserData();
        openScreen();
        screen->addChild(LevelUpLayer::create(250), 200);
        step();
        if (opened) {
            run.tap(Vec2(100, 200));
            advance(0.3); // the lid is off, the reward not paid yet
        }
        EXPECT_EQ(storedColumn("money"), 1000);
        log.clear();
        ke::Director::getInstance()->reset();
        EXPECT_EQ(storedColumn("money"), 1250);
        EXPECT_EQ(log.count("LevelUpLayer: closed before its reward was paid, its 250 coins are paid"), 1)
            << log.dump();
        screen = nullptr;
    }
    // Reaches `level` from the one below in one batch, opens the gift box, and waits until it has closed.
    void levelUpTo(int from, int exp) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->expLevel = from;
        record->currentExp = 0;
        record->saveUserData();
        openScreen();
        title()->updateLabelExp(exp);
        advance(3.0);
        ASSERT_NE(levelUp(), nullptr);
        run.tap(Vec2(320, 600));
        advance(0.9); // lid off, label up, reward paid
        advance(1.1); // the pop-up closes a second later
        ASSERT_EQ(levelUp(), nullptr);
    }
};

// The game ending (back key, closed window, signal: every screen leaves as the director is reset) before the
// reward was paid: the reward is paid and saved all the same.
TEST_F(LevelUpPopUpTest, AGameEndingBeforeTheBoxIsOpenedStillPaysTheReward) {
    endBeforeThePayment(false);
}

TEST_F(LevelUpPopUpTest, AGameEndingJustAfterTheBoxIsOpenedStillPaysTheReward) {
    endBeforeThePayment(true);
}

// Three taps go to one pop-up: one to open the box, one during the opening and one after paying.
// The balance must rise from 1000 to 1100 once and stay there.
TEST_F(LevelUpPopUpTest, OpeningTheBoxPaysTheRewardOnceAndShowsItOnTheWallet) {
    Kobal_Sqlite::getInstance()->money = 1000;
    openScreen();
    // Added by hand with no experience gained, so the player's level does not move and no unlock
    // pop-up may follow.
    screen->addChild(LevelUpLayer::create(100), 200);
    step();
    LevelUpLayer* popup = levelUp();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(effectCount("sound/levelup.mp3"), 1);
    EXPECT_EQ(popup->labelReward->getString(), "+100");
    EXPECT_FALSE(popup->labelReward->isVisible());
    advance(1.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000) << "nothing is paid before the box is opened";

    // The lid's resting height has to be read before the tap, because it is compared with where
    // the lid ends up.
    const float lidY = popup->boxUp->getPositionY();
    run.tap(Vec2(100, 200)); // anywhere
    EXPECT_TRUE(popup->isCollected);
    EXPECT_FALSE(popup->boxLight->isVisible());
    advance(0.35);
    EXPECT_TRUE(popup->labelReward->isVisible());
    run.tap(Vec2(320, 600)); // a second touch during the opening changes nothing
    advance(0.5);
    EXPECT_NEAR(popup->boxUp->getPositionY(), lidY + 100.f, 10.5f);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1100);
    // Memory and the saved record are checked separately: the reward must already be saved while
    // the pop-up is still up.
    EXPECT_EQ(stored().money, 1100);
    EXPECT_EQ(title()->labelShowCoins->getString(), "1100");
    EXPECT_EQ(title()->labelAddMoney->getString(), "+100");
    run.tap(Vec2(320, 600)); // and one after it
    advance(1.1);
    EXPECT_EQ(levelUp(), nullptr) << "closed a second after paying";
    EXPECT_EQ(stored().money, 1100);
    EXPECT_EQ(unlock(), nullptr) << "level 1 unlocks nothing";
    EXPECT_EQ(screen->touchesBegan, 0) << "no touch reached the screen under the pop-up";
}

// Each round opens a new screen in its language before creating the pop-up, which chooses its
// headline picture and hint when it is made.
TEST_F(LevelUpPopUpTest, TheHeadlineAndHintFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        openScreen(language);
        LevelUpLayer* popup = LevelUpLayer::create(100);
        screen->addChild(popup, 200);
        Node* root = popup->getChildren()[0];
        auto* headline = dynamic_cast<Sprite*>(root->getChildByName("text_level_up"));
        ASSERT_NE(headline, nullptr);
        const bool english = language == LOCALIZATION_EN;
        EXPECT_EQ(headline->getImagePath(),
                  english ? "image/pop/levelup_eng.png" : "image/pop/levelup_chi.png");
        EXPECT_EQ(root->getChildByName("text_tap_en")->isVisible(), english);
        EXPECT_EQ(root->getChildByName("text_tap_ch")->isVisible(), !english);
        // No frame has run yet, so this is the scale the pop-in starts from.
        EXPECT_EQ(headline->getScale(), 0.f) << "pops in from nothing";
        advance(0.4);
        EXPECT_EQ(headline->getScale(), 1.f);
        EXPECT_EQ(root->getChildByName("gift_box")->getScale(), 1.f);
        // The next round opens a screen of its own, so this one leaves the scene first.
        screen->removeFromParent();
    }
}

// Reaching exactly 5, 10 or 15 announces the machine of that level once the level-up pop-up has closed.
TEST_F(LevelUpPopUpTest, ReachingAnUnlockLevelAnnouncesItsMachine) {
    struct {
        int from;
        KIND_GAME game;
        const char* icon;
    } const cases[] = {
        {4, GAME_HAPPYSLOT, "image/gameicon/icon_dailybonus_idle_eng.png"},
        {9, GAME_LUCKYSPIN, "image/gameicon/icon_luckyspin_idle_eng.png"},
        {14, GAME_CAT, "image/gameicon/icon_3cats_idle_eng.png"},
    };
    for (const auto& c : cases) {
        // Passing exactly the experience that level from needs, starting at 0, ends on from + 1: 4
        // becomes 5, with nothing left over to go further.
        levelUpTo(c.from, ExpProgressBar::getLevelUpTotalExp(c.from));
        EXPECT_EQ(Kobal_Sqlite::getInstance()->expLevel, c.from + 1);
        ASSERT_EQ(popups("UnlockNewGameLayer").size(), 1u) << "level " << c.from + 1;
        UnlockNewGameLayer* popup = unlock();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getLocalZOrder(), 200);
        Node* content = unlockContent();
        ASSERT_NE(content, nullptr);
        auto* icon = dynamic_cast<Sprite*>(content->getChildByName("sprite_game"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getImagePath(), c.icon);
        screen->removeFromParent();
    }
}

TEST_F(LevelUpPopUpTest, ABatchThatJumpsOverAnUnlockLevelAnnouncesNothing) {
    // 4 -> 6 in one batch passes level 5 without stopping on it.
    levelUpTo(4, ExpProgressBar::getLevelUpTotalExp(4) + ExpProgressBar::getLevelUpTotalExp(5));
    EXPECT_EQ(Kobal_Sqlite::getInstance()->expLevel, 6);
    EXPECT_EQ(unlock(), nullptr);
    // Skipping the announcement must not skip money: the rewards for leaving level 4 and level 5
    // are both paid on top of the 50000 the player had.
    EXPECT_EQ(stored().money,
              50000 + ExpProgressBar::getLevelUpMoney(4) + ExpProgressBar::getLevelUpMoney(5));
}

// The two checks of the lock stand on either side of its opening: at 1.1 s it is closed and
// tilted, at 1.25 s it is open, upright again, and its sound has played once.
TEST_F(LevelUpPopUpTest, TheUnlockPopUpShakesItsLockOpensItAndFollowsTheLanguage) {
    openScreen(LOCALIZATION_CH);
    screen->addChild(UnlockNewGameLayer::create(GAME_CAT), 200);
    Node* c = unlockContent();
    ASSERT_NE(c, nullptr);
    auto* icon = dynamic_cast<Sprite*>(c->getChildByName("sprite_game"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImagePath(), "image/gameicon/icon_3cats_idle_chi.png");
    for (const char* name : {"title", "text_goto", "text_continue"}) {
        EXPECT_TRUE(c->getChildByName(std::string(name) + "_ch")->isVisible()) << name;
        EXPECT_FALSE(c->getChildByName(std::string(name) + "_en")->isVisible()) << name;
    }
    auto* lock = dynamic_cast<Sprite*>(c->getChildByName("sprite_lock"));
    ASSERT_NE(lock, nullptr);
    advance(1.1);
    EXPECT_EQ(lock->getImagePath(), "image/unlockgame/lock_close.png");
    EXPECT_NE(lock->getRotation(), 0.f) << "still shaking";
    advance(0.15);
    EXPECT_EQ(lock->getImagePath(), "image/unlockgame/lock_open.png");
    EXPECT_NEAR(lock->getRotation(), 0.f, 0.01f);
    EXPECT_EQ(effectCount("sound/lockopen.mp3"), 1);
    // Stars burst every second and every second and a half, somewhere on the screen.
    int bursts = 0;
    UnlockNewGameLayer* popup = unlock();
    ASSERT_NE(popup, nullptr);
    // The bursts are added to the pop-up itself, not to its layout, so its direct children are
    // enough to count them.
    for (Node* child : popup->getChildren()) {
        if (auto* p = dynamic_cast<ParticleSystem*>(child)) {
            ++bursts;
            EXPECT_GE(p->getPositionX(), 40.f);
            EXPECT_LE(p->getPositionX(), 600.f);
            EXPECT_GE(p->getPositionY(), 200.f);
            EXPECT_LE(p->getPositionY(), 900.f);
        }
    }
    EXPECT_EQ(bursts, 1) << "at 1.25 s one burst has been made (at 1 s)";
}

// Both buttons are pressed on the same screen, one pop-up after the other, so the button sound
// counts 1 after the first and 2 after the second.
TEST_F(LevelUpPopUpTest, ContinueClosesTheUnlockPopUpAndGoLeavesForANewLobby) {
    // Continue: the pop-up closes and play goes on in the machine.
    openScreen();
    screen->addChild(UnlockNewGameLayer::create(GAME_HAPPYSLOT), 200);
    advance(0.2);
    ASSERT_NE(unlockContent(), nullptr);
    tapNode(unlockContent()->getChildByName("button_continue"));
    EXPECT_EQ(unlock(), nullptr);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    // Gives a scene change a frame to take effect, so the check below would notice one that
    // Continue had asked for.
    step();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    EXPECT_EQ(screen->getParent(), scene) << "play goes on in the machine";
    EXPECT_EQ(screen->touchesBegan, 0);

    // Go: a new scene holding a new lobby replaces the machine's.
    screen->addChild(UnlockNewGameLayer::create(GAME_HAPPYSLOT), 200);
    advance(0.2);
    ASSERT_NE(unlockContent(), nullptr);
    tapNode(unlockContent()->getChildByName("button_totogame"));
    EXPECT_EQ(effectCount("sound/button.mp3"), 2);
    step();
    Scene* now = Director::getInstance()->getRunningScene();
    // The scene must be a different object from the fixture's, and the next check must hold before
    // the first child is read.
    ASSERT_NE(now, scene);
    ASSERT_EQ(now->getChildren().size(), 1u) << "the lobby alone in its scene";
    EXPECT_STREQ(now->getChildren()[0]->getTypeName(), "StartMenuLayer");
    screen = nullptr; // gone with the old scene
}

} // namespace
