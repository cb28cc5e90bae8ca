// The play-time reminder on a real machine: the setting in the options panel, when a reminder falls due
// (and that time in the background does not count), waiting for a spin to end, what the pop-up says of the
// time, the stakes and the wins, and its two ways out.
#include "PlayReminder.h"
#include "Kobal_Sqlite.h"
#include "ReminderLayer.h"
#include "TitleLayer.h"
#include "WheelFixture.h"
#include "io/UserDefault.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>

namespace {

using namespace ke;

class PlayReminderTest : public kt::WheelTest {
protected:
    void beforeRecord() override { kt::readTexts(); }
    void SetUp() override {
        kt::WheelTest::SetUp();
        PlayReminder::getInstance()->reset();
        PlayReminder::getInstance()->start(); // as the game does at launch
    }
    void TearDown() override {
        PlayReminder::getInstance()->reset();
        kt::WheelTest::TearDown();
    }
    ReminderLayer* reminder() const {
        for (Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<ReminderLayer*>(child)) {
                return layer;
            }
        }
        return nullptr;
    }
    std::string reminderText(const char* name) const {
        ReminderLayer* layer = reminder();
        auto* text =
            layer ? dynamic_cast<ui::Text*>(findPath(layer, std::string("reminder_root/container/") + name))
                  : nullptr;
        return text ? text->getString() : "(none)";
    }
    // The option's button, pressed as a finger does, with the panel open.
    void pressReminderOption() {
        TitleLayer* title = wheel->titleLayer;
        ASSERT_NE(title, nullptr);
        if (!title->isPanelShown) {
            press(title->buttonOptions);
            advance(0.5);
        }
        press(findPath(title, "title_root/panel_option/button_reminder"));
    }
    std::string optionCaption() const {
        auto* text = dynamic_cast<ui::Text*>(
            findPath(wheel->titleLayer, "title_root/panel_option/button_reminder/text"));
        return text ? text->getString() : "(none)";
    }
};

TEST_F(PlayReminderTest, TheOptionCyclesOffThirtySixtyAndIsKept) {
    openWheel();
    EXPECT_EQ(optionCaption(), "Reminder: Off") << "off by default";
    const char* expected[] = {"Reminder: 30 min", "Reminder: 60 min", "Reminder: Off", "Reminder: 30 min"};
    for (const char* caption : expected) {
        pressReminderOption();
        EXPECT_EQ(optionCaption(), caption);
    }
    UserDefault::getInstance()->reload(); // as the next start reads it
    PlayReminder::getInstance()->reset();
    EXPECT_EQ(PlayReminder::getInstance()->intervalMinutes(), 30);
}

TEST_F(PlayReminderTest, AReminderFallsDueAfterTheIntervalOfForegroundPlay) {
    openWheel();
    pressReminderOption(); // every 30 minutes
    advance(30 * 60 - 1.0);
    EXPECT_EQ(reminder(), nullptr) << "a second early";
    advance(1.1);
    ASSERT_NE(reminder(), nullptr);
    EXPECT_EQ(reminderText("text_played"), "You have played for 30 min");

    // Kept playing: the next one counts from the moment the pop-up went.
    advance(120.0);
    press(findPath(reminder(), "reminder_root/container/button_keep"));
    step();
    EXPECT_EQ(reminder(), nullptr);
    advance(30 * 60 - 1.0);
    EXPECT_EQ(reminder(), nullptr);

    // Time in the background is no play time.
    const double beforeBackground = PlayReminder::getInstance()->playedSeconds();
    Director::getInstance()->stopAnimation();
    advance(3 * 3600.0);
    Director::getInstance()->startAnimation();
    EXPECT_EQ(reminder(), nullptr) << "three hours away count nothing";
    EXPECT_EQ(PlayReminder::getInstance()->playedSeconds(), beforeBackground);
    advance(1.1);
    ASSERT_NE(reminder(), nullptr);
    EXPECT_EQ(reminderText("text_played"), "You have played for 1 h 02 min");

    // A stalled frame counts one frame, not the stall.
    PlayReminder* counter = PlayReminder::getInstance();
    const double before = counter->playedSeconds();
    counter->tick(600.f);
    EXPECT_NEAR(counter->playedSeconds() - before, PlayReminder::LONGEST_FRAME, 1e-6);
}

TEST_F(PlayReminderTest, ChangingTheSettingStartsTheWaitAgainAndOffNeverReminds) {
    openWheel();
    pressReminderOption(); // 30
    advance(25 * 60.0);
    pressReminderOption(); // 60: counts from now
    advance(50 * 60.0);
    EXPECT_EQ(reminder(), nullptr) << "75 minutes played, 50 of them since the change";
    advance(10 * 60.0 + 0.1);
    EXPECT_NE(reminder(), nullptr);
    press(findPath(reminder(), "reminder_root/container/button_keep"));
    step();
    pressReminderOption(); // off
    advance(5 * 3600.0);
    EXPECT_EQ(reminder(), nullptr);
}

// Due in the middle of a spin, the reminder waits for the disc to stop, and then tells what was staked and
// won: the machines' stakes and wins only.
TEST_F(PlayReminderTest, ItWaitsForTheSpinAndCountsTheStakesAndWins) {
    openWheel(50000);
    pressReminderOption();
    advance(30 * 60 - 2.0);
    scriptSector(4); // × 10
    pressSpin();
    ASSERT_TRUE(wheel->isPlayRunning());
    advance(3.0);
    EXPECT_TRUE(wheel->isPlayRunning()) << "the disc still turns";
    EXPECT_EQ(reminder(), nullptr) << "due, but a play runs";
    runToStop();
    step(2);
    ASSERT_NE(reminder(), nullptr);
    EXPECT_EQ(reminderText("text_staked"), "Staked: 100 coins");
    EXPECT_EQ(reminderText("text_won"), "Won: 1,000 coins");
    EXPECT_EQ(storedMoney(), 50000 - 100 + 1000);
}

TEST_F(PlayReminderTest, StopSavesAndEndsTheGameInEitherLanguage) {
    openWheel(50000, LOCALIZATION_CH);
    pressReminderOption();
    EXPECT_EQ(optionCaption(), "提醒：每30分钟");
    advance(95 * 60.0); // one reminder at 30 minutes, kept open since
    ASSERT_NE(reminder(), nullptr);
    EXPECT_EQ(reminderText("text_title"), "休息一下");
    EXPECT_EQ(reminderText("text_played"), "您已游戏 30分钟");
    Kobal_Sqlite::getInstance()->money = 43210; // a change not yet saved
    press(findPath(reminder(), "reminder_root/container/button_stop"));
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
    EXPECT_EQ(storedMoney(), 43210) << "saved before the game ends";
}

} // namespace
