// Entering the lobby: the title bar in its lobby form, the buttons' captions by language, the music, the
// back key, the daily calendar check, and the first-run hold while a new player has no name.
#include "Kobal_Sqlite.h"
#include "LobbyFixture.h"
#include "NameInputLayer.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "TimerTools.h"
#include "TitleLayer.h"
#include "input/TextInput.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

// Starts from the fixture's named player, whose bonus for today is already taken; a test that
// needs a new day, a due bonus or a player without a name rewrites the record before it calls
// openLobby.
class LobbyEntryTest : public kt::LobbyTest {
protected:
    Node* layoutNode(const char* name) const { return lobby->layoutRoot->getChildByName(name); }
    // Counts the recorded start calls, so it means the music has been started at some time and
    // stays true after a stop.
    bool musicPlaying() const { return audio->count("playMusic", "sound/music_mainmenu.mp3") > 0; }
};

TEST_F(LobbyEntryTest, TheLobbyIsAScreenWithItsPartsInOrderAndTheTitleBarInLobbyForm) {
    openLobby();
    EXPECT_EQ(lobby->getTag(), BaseLayer::TAG);
    EXPECT_EQ(lobby->gameButtonLayer->getLocalZOrder(), StartMenuLayer::CAROUSEL_Z_ORDER);
    EXPECT_EQ(lobby->layoutRoot->getLocalZOrder(), StartMenuLayer::LAYOUT_Z_ORDER);
    EXPECT_EQ(lobby->titleLayer->getLocalZOrder(), BaseLayer::TITLE_Z_ORDER);
    Node* panel = lobby->titleLayer->panelOption;
    EXPECT_FALSE(panel->getChildByName("button_mainmenu_en")->isVisible()) << "no way back to where we are";
    EXPECT_TRUE(panel->getChildByName("button_contact_en")->isVisible());
}

TEST_F(LobbyEntryTest, CaptionsFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        openLobby(language);
        const bool en = language == LOCALIZATION_EN;
        EXPECT_EQ(layoutNode("text_gift_en")->isVisible(), en);
        EXPECT_EQ(layoutNode("text_buy_en")->isVisible(), en);
        EXPECT_EQ(layoutNode("text_gift_ch")->isVisible(), !en);
        EXPECT_EQ(layoutNode("text_buy_ch")->isVisible(), !en);
        // openLobby adds to the same scene without clearing it, so the old lobby goes before the
        // next language opens its own.
        lobby->removeFromParent();
    }
}

TEST_F(LobbyEntryTest, APlayerWithANameGetsTheMusicTheCountdownAndTheDailyCheckAtOnce) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->day = -1; // never checked: the check resets the day's counters and records today
    record->isDailyBonusGet = false;
    record->bonusRemainTime = 100;
    record->saveUserData();
    openLobby();
    EXPECT_EQ(nameInput(), nullptr);
    EXPECT_TRUE(musicPlaying());
    EXPECT_TRUE(lobby->isLobbyStarted());
    const Stored saved = stored();
    EXPECT_EQ(saved.day, today);
    EXPECT_EQ(saved.bonusRemainTime, 30) << "a new day's ladder";
    EXPECT_EQ(lobby->textTime->getString(), "00:00:30");
    // A little over one second lets exactly one tick of the countdown pass: 30 becomes 29.
    advance(1.05);
    EXPECT_EQ(lobby->textTime->getString(), "00:00:29");
}

// Yesterday's bonus left ready: the new day's check restarts the ladder, and the coin waits for it.
TEST_F(LobbyEntryTest, ANewDayPutsACoinLeftReadyBackToWaitForTheNewCountdown) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->day = today - 1;
    // Level 3 with no time left is a coin ready to be collected; the day before today is what
    // makes the check start the ladder again.
    record->bonusLevel = 3;
    record->bonusRemainTime = 0;
    // Starting from nothing shows the payment directly: still 0 after the early tap, 100 after the
    // tap on the ready coin.
    record->money = 0;
    record->saveUserData();
    openLobby();
    for (Node* child : lobby->getChildren()) {
        if (std::string(child->getTypeName()) == "DailyBonusLayer") {
            // The removal changes the lobby's children, so the walk over them must not go on after
            // it.
            child->removeFromParent(); // the new day's calendar is not what this test looks at
            break;
        }
    }
    EXPECT_EQ(lobby->bonusCoin->getTag(), StartMenuLayer::COIN_WAITING);
    EXPECT_FLOAT_EQ(lobby->bonusCoin->getPositionY(), StartMenuLayer::COIN_DOWN_Y);
    EXPECT_EQ(lobby->textTime->getString(), "00:00:30");
    run.tap(centreOf(lobby->bonusCoin));
    EXPECT_EQ(record->money, 0) << "nothing to collect before the new countdown ends";
    advance(30.5);
    EXPECT_EQ(lobby->bonusCoin->getTag(), StartMenuLayer::COIN_READY);
    run.tap(centreOf(lobby->bonusCoin));
    EXPECT_EQ(record->money, 100) << "the new day's first step";
}

TEST_F(LobbyEntryTest, TheBackKeySavesTheRecordAndEndsTheGame) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 100;
    openLobby();
    advance(5.05); // the countdown is not saved on each tick
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 95);
    // Five ticks took the record in memory from 100 to 95 while the saved one still reads 100;
    // that gap is what lets the back key's save be seen below.
    EXPECT_EQ(stored().bonusRemainTime, 100);
    run.key(EventKeyboard::KeyCode::KEY_RETURN); // other keys do nothing
    EXPECT_FALSE(Director::getInstance()->isEndRequested());
    run.key(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
    EXPECT_EQ(stored().bonusRemainTime, 95);
}

// A new player: the guide covers the lobby, which waits without music, countdown, back key or daily check
// until the name is confirmed.
TEST_F(LobbyEntryTest, TheFirstRunHoldsTheLobbyUntilTheNameIsConfirmed) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The default name is what marks a new player; the fixture has stored another name, so it is
    // put back here and saved.
    record->setName(StartMenuLayer::DEFAULT_NAME);
    record->day = -1;
    record->bonusRemainTime = 15;
    record->saveUserData();
    openLobby();
    NameInputLayer* input = nameInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getLocalZOrder(), StartMenuLayer::NAME_INPUT_Z_ORDER);
    // Five seconds would have taken a running clock from 15 to 10.
    advance(5.0);
    EXPECT_FALSE(musicPlaying());
    EXPECT_EQ(lobby->textTime->getString(), "00:00:15") << "the clock waits";
    EXPECT_EQ(stored().day, -1) << "no daily check yet";
    run.key(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_FALSE(Director::getInstance()->isEndRequested()) << "no back key";
    EXPECT_EQ(nameInput(), input);

    // A touch on the lobby's buttons under the guide reaches nothing.
    run.tap(centreOf(layoutNode("button_gift")));
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);

    // Three taps lead through the guide's texts to the input of the name.
    for (int i = 0; i < 3; ++i) {
        run.tap(centreOf(input->spriteNext));
    }
    // The text goes in through the shared TextInput, not through a node, so the name field must
    // already be taking input when this runs.
    ke::TextInput::getInstance().insertText("Mia");
    step();
    run.tap(centreOf(input->nodeInput->getChildByName("button_ok")));
    EXPECT_FALSE(musicPlaying()) << "the last guide text still shows";
    // This last tap takes the guide off the lobby and starts what was held; input is not used
    // after it, since the node may be gone.
    run.tap(centreOf(input->spriteNext));
    EXPECT_EQ(nameInput(), nullptr);
    EXPECT_TRUE(musicPlaying());
    const Stored saved = stored();
    EXPECT_EQ(saved.name, "Mia");
    EXPECT_EQ(saved.day, today);
    // The stored day of -1 counts as a new day, so the held check replaces the 15 with the first
    // step's 30.
    EXPECT_EQ(saved.bonusRemainTime, 30);
    advance(1.05);
    EXPECT_EQ(lobby->textTime->getString(), "00:00:29");
    run.key(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
}

TEST_F(LobbyEntryTest, LeavingStopsTheMusicAndTheCountdown) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 100;
    openLobby();
    // The extra reference keeps the lobby alive after it leaves the scene, so the test sees a
    // lobby that stops its countdown on leaving, not one that is merely destroyed.
    lobby->retain();
    lobby->removeFromParent();
    EXPECT_GE(audio->count("stopMusic"), 1);
    advance(3.0);
    // Three seconds would have brought a running countdown to 97.
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 100);
    lobby->release();
    lobby = nullptr;
}

} // namespace

namespace {

// The day's bonus is offered on entering when it is due, and only then.
TEST_F(LobbyEntryTest, TheDailyBonusOpensOnEntryWhenItIsDue) {
    // A lastDay of 0 stands for today, and -1 is stored as it is. Never checked, the bonus opens;
    // checked today but not collected, it opens too; collected today, it stays away.
    const struct {
        int lastDay;
        bool collected;
        bool opens;
    } cases[] = {{-1, false, true}, {0, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->day = c.lastDay == 0 ? today : c.lastDay;
        record->isDailyBonusGet = c.collected;
        record->saveUserData();
        openLobby();
        const std::vector<Node*> daily = childrenOfType(lobby, "DailyBonusLayer");
        ASSERT_EQ(daily.size(), c.opens ? 1u : 0u) << c.lastDay << " " << c.collected;
        if (c.opens) {
            EXPECT_EQ(daily[0]->getLocalZOrder(), StartMenuLayer::DAILY_BONUS_Z_ORDER);
        }
        lobby->removeFromParent();
    }
}

TEST_F(LobbyEntryTest, TheBuyButtonOpensTheStoreOnTheSceneAndTheGiftButtonTheFreeCoins) {
    openLobby();
    run.tap(centreOf(layoutNode("button_buy")));
    const std::vector<Node*> stores = childrenOfType(scene, "IAPLayer");
    ASSERT_EQ(stores.size(), 1u) << "on the scene, over the lobby";
    EXPECT_EQ(stores[0]->getLocalZOrder(), StartMenuLayer::STORE_Z_ORDER);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    // The store lies over the lobby, so it is taken away before the gift button is tapped.
    stores[0]->removeFromParent();
    step();

    run.tap(centreOf(layoutNode("button_gift")));
    const std::vector<Node*> gifts = childrenOfType(lobby, "GiftLayer");
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0]->getLocalZOrder(), StartMenuLayer::GIFT_Z_ORDER);
    EXPECT_EQ(gifts[0]->getTag(), 112) << "the host bridge finds it by its tag";
    // The count runs on through the test: one from the buy button, one from this tap.
    EXPECT_EQ(effectCount("sound/button.mp3"), 2);
}

} // namespace
