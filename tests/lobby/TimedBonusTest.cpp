// The lobby's timed bonus as a player meets it: the clock counting down once a second, the coin rising at
// zero, a touch on it paying the ladder's step (into the wallet and the saved record) and starting the
// next countdown, the last step repeating; and the clock's format.
#include "GameButton.h"
#include "Kobal_Sqlite.h"
#include "LobbyFixture.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "TitleLayer.h"
#include "particles/ParticleSystem.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <string>

namespace {

using namespace ke;

class TimedBonusTest : public kt::LobbyTest {
protected:
    std::string clock() const { return lobby->textTime->getString(); }
    Node* coin() const { return lobby->bonusCoin; }
    // Touches the coin where it stands now.
    void touchCoin() { run.tap(centreOf(coin())); }
    std::string walletText() const { return lobby->titleLayer->labelShowCoins->getString(); }
};

TEST_F(TimedBonusTest, TheClockReadsHoursMinutesAndSecondsWithHoursTakenModulo100) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},      {59, "00:00:59"},     {60, "00:01:00"},   {270, "00:04:30"},
        {3599, "00:59:59"},   {3600, "01:00:00"},   {3725, "01:02:05"}, {359999, "99:59:59"},
        {360000, "00:00:00"}, {363725, "01:02:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartMenuLayer::countdownText(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(TimedBonusTest, TheClockShowsTheCountdownOnEntryAndCountsDownOnceASecond) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 3725;
    openLobby();
    EXPECT_EQ(clock(), "01:02:05");
    advance(0.9);
    EXPECT_EQ(clock(), "01:02:05");
    advance(0.2);
    EXPECT_EQ(clock(), "01:02:04");
    advance(60.0);
    EXPECT_EQ(clock(), "01:01:04");
    EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_WAITING);
}

// The whole ladder from a new day: 100 after 30 s, 200 after 90 s more, 400, 800, then 1000 every 270 s.
TEST_F(TimedBonusTest, TheLadderPaysItsStepsInOrderAndRepeatsTheLastEvery270Seconds) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->bonusLevel = 0;
    record->bonusRemainTime = 30;
    record->money = 1000;
    record->saveUserData();
    openLobby();
    const float restingY = coin()->getPositionY();

    const struct {
        int wait;      // the countdown of this step
        int pays;      // coins paid when it is collected
        int nextLevel; // the ladder's step afterwards
        int nextWait;  // and its countdown
        const char* nextClock;
    } steps[] = {
        {30, 100, 1, 90, "00:01:30"},   {90, 200, 2, 150, "00:02:30"},   {150, 400, 3, 210, "00:03:30"},
        {210, 800, 4, 270, "00:04:30"}, {270, 1000, 4, 270, "00:04:30"}, {270, 1000, 4, 270, "00:04:30"},
    };
    // The countdown ticks every second from the lobby's entry; each step's zero falls on a whole tick.
    const double entered = Director::getInstance()->getTotalTime();
    auto advanceTo = [&](double sinceEntry) {
        advance(entered + sinceEntry - Director::getInstance()->getTotalTime());
    };
    int money = 1000;
    int zeroAt = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.pays);
        zeroAt += s.wait;
        advanceTo(zeroAt - 0.5);
        EXPECT_EQ(clock(), "00:00:01");
        EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_WAITING);
        touchCoin(); // a touch on the waiting coin pays nothing
        EXPECT_EQ(record->money, money);
        advanceTo(zeroAt + 0.05);
        EXPECT_EQ(clock(), "00:00:00");
        EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_READY);
        advanceTo(zeroAt + 0.6);
        EXPECT_FLOAT_EQ(coin()->getPositionY(), StartMenuLayer::COIN_UP_Y) << "risen in 0.5 s";

        touchCoin();
        money += s.pays;
        EXPECT_EQ(record->money, money);
        EXPECT_EQ(walletText(), std::to_string(money));
        EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_WAITING);
        EXPECT_EQ(clock(), s.nextClock);
        const Stored saved = stored();
        EXPECT_EQ(saved.money, money);
        EXPECT_EQ(saved.bonusLevel, s.nextLevel);
        EXPECT_EQ(saved.bonusRemainTime, s.nextWait);
        advanceTo(zeroAt + 1.3);
        EXPECT_FLOAT_EQ(coin()->getPositionY(), StartMenuLayer::COIN_DOWN_Y);
        touchCoin(); // already collected: nothing more
        EXPECT_EQ(record->money, money);
    }
    EXPECT_NE(restingY, StartMenuLayer::COIN_UP_Y);
}

TEST_F(TimedBonusTest, ACoinReadyOnEntryStandsUpAtOnceWithoutRising) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 0;
    openLobby();
    EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_READY);
    EXPECT_FLOAT_EQ(coin()->getPositionY(), StartMenuLayer::COIN_UP_Y);
    EXPECT_EQ(coin()->getNumberOfRunningActions(), 0u) << "no rise";
    EXPECT_EQ(clock(), "00:00:00");
    advance(3.0);
    EXPECT_FLOAT_EQ(coin()->getPositionY(), StartMenuLayer::COIN_UP_Y);
}

// While the countdown runs the coin stays where the layout put it; reaching zero raises it over 0.5 s.
TEST_F(TimedBonusTest, TheCoinRisesOverHalfASecondWhenTheCountdownEnds) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 2;
    openLobby();
    const float start = coin()->getPositionY();
    EXPECT_EQ(coin()->getTag(), StartMenuLayer::COIN_WAITING);
    advance(1.5);
    EXPECT_FLOAT_EQ(coin()->getPositionY(), start);
    advance(0.75); // zero came at 2 s
    EXPECT_GT(coin()->getPositionY(), start);
    EXPECT_LT(coin()->getPositionY(), StartMenuLayer::COIN_UP_Y);
    advance(0.5);
    EXPECT_FLOAT_EQ(coin()->getPositionY(), StartMenuLayer::COIN_UP_Y);
}

TEST_F(TimedBonusTest, CollectingShowsTheRewardRisingAndFadingWithTheCoinSoundAndParticles) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 0;
    openLobby();
    touchCoin();
    EXPECT_EQ(effectCount("sound/coinpubu.mp3"), 1);
    auto* reward = dynamic_cast<Label*>(lobby->getChildByName("label_bonus_reward"));
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->getString(), "+100");
    EXPECT_EQ(reward->getLocalZOrder(), StartMenuLayer::REWARD_Z_ORDER);
    bool particles = false;
    for (Node* child : lobby->gameButtonLayer->getChildren()) {
        particles = particles || dynamic_cast<ParticleSystem*>(child) != nullptr;
    }
    EXPECT_TRUE(particles) << "the coin shower rises from the bottom of the carousel";
    EXPECT_EQ(lobby->titleLayer->labelAddMoney->getString(), "+100");

    advance(2.0);
    EXPECT_NEAR(reward->getScale(), 2.0f, 0.01f);
    EXPECT_NEAR(reward->getPositionY(), 470.f, 1.f);
    EXPECT_EQ(lobby->getChildByName("label_bonus_reward"), reward);
    advance(2.1);
    EXPECT_EQ(lobby->getChildByName("label_bonus_reward"), nullptr) << "removed after fading out";
}

// A damaged record whose step is off the ladder pays the nearest step instead of reading past the table.
TEST_F(TimedBonusTest, AStepOffTheLadderPaysTheNearestStep) {
    const struct {
        int level;
        int pays;
        int nextLevel;
    } cases[] = {{-3, 100, 1}, {9, 1000, 4}};
    for (const auto& c : cases) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->bonusLevel = c.level;
        record->bonusRemainTime = 0;
        record->money = 0;
        openLobby();
        touchCoin();
        EXPECT_EQ(record->money, c.pays) << c.level;
        EXPECT_EQ(record->bonusLevel, c.nextLevel) << c.level;
        EXPECT_TRUE(log.contains("is off the ladder"));
        lobby->removeFromParent();
    }
}

// The coin takes the touch: the carousel under it neither presses a button nor starts to move.
TEST_F(TimedBonusTest, TouchingTheReadyCoinStartsNoDragOfTheCarousel) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 0;
    openLobby();
    const Vec2 at = centreOf(coin());
    run.touchDown(at);
    step();
    run.touchMove(at + Vec2(0.f, 60.f));
    step();
    EXPECT_EQ(lobby->gameButtonLayer->moveSpeed, 0.f);
    run.touchUp(at + Vec2(0.f, 60.f));
    step();
    EXPECT_EQ(lobby->gameButtonLayer->moveSpeed, 0.f);
    EXPECT_EQ(effectCount("sound/button.mp3"), 0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 50100);
}

} // namespace
