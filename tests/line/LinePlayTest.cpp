// The 777 slot's play as a player meets it: what a spin costs and pays (in the SQLite file), the bet and
// line buttons at their bounds, automatic series and their wallet check, free spins and their banner
// report, cancelling, the signs' timings, the big-win pop-up, the welcome sign, the lever, and leaving in
// the middle of a spin.
#include "LineFixture.h"

#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "MegaWinLayer.h"
#include "SpinStick.h"
#include "TitleLayer.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"

#include <string>
#include <vector>

namespace {

using kt::LineTest;

// The sound paths the tests hand to effectCount() and the recording audio player. A refusal and an
// accepted press differ by sound alone in several tests, so each path must match the one the
// screen plays.
constexpr const char* kFail = "sound/tap_fail.mp3";
constexpr const char* kButton = "sound/button.mp3";
constexpr const char* kLine = "sound/Line.mp3";
constexpr const char* kStick = "sound/stick_777.mp3";
constexpr const char* kWinSound = "sound/777win.mp3";

// Results, [row][reel] (lines: 1 middle, 2 top, 3 bottom, 4 and 5 the diagonals).
constexpr int kMiddleThrees[3][3] = {{0, 1, 2}, {3, 3, 3}, {4, 5, 7}};  // line 1 pays x5
// At the opening bet of 100 this wins 100 x 100 = 10000, which LeavingMidSpinForfeitsItsWin reads
// from winMoney as soon as the spin begins.
constexpr int kMiddleSevens[3][3] = {{0, 1, 2}, {9, 9, 9}, {3, 4, 7}};  // line 1 pays x100
constexpr int kMiddleFives[3][3] = {{0, 1, 2}, {5, 5, 5}, {3, 4, 7}};   // line 1 pays x7
// The two lines add up to x12 while the best single line is x6. That difference lets the pop-up
// test show that the best line decides, not the sum.
constexpr int kTwoSixTimes[3][3] = {{4, 4, 4}, {4, 4, 4}, {0, 1, 2}};   // lines 1 and 2 pay x6
// The eights give three free spins. The other rows and both diagonals (8, 1, 5 and 8, 1, 3) hold
// mixed symbols, so no money is won and the wallet changes by the stake alone.
constexpr int kTopScatter[3][3] = {{8, 8, 8}, {0, 1, 2}, {3, 4, 5}};    // line 2 a scatter line
constexpr int kWinAndScatter[3][3] = {{8, 8, 8}, {3, 3, 3}, {0, 1, 2}}; // x5 on line 1, scatter on 2

// Adds shortcuts for the automatic-play panel and for looking up layout nodes by name. The tests
// mix two ways of driving the screen: taps, which go through the buttons' enabled state, and
// direct writes or calls on `line`, which bypass it.
class LinePlayTest : public LineTest {
protected:
    // The panel grows into place after the tap. The 20 frames, a third of a second, let its scale
    // reach 1 before a test taps one of the series buttons inside it.
    void openAutoPanel() {
        tapButton("button_auto");
        step(20);
    }
    // Gives null when the name is missing or the node is not a button. Callers use the result at
    // once, so the name must be that of a real button in the layout.
    ke::ui::Button* button(const char* name) const { return dynamic_cast<ke::ui::Button*>(layoutNode(name)); }
    // A missing node also answers false, so a false result does not tell a hidden node from an
    // absent one. When a layout name changes, update the checks that expect false along with the
    // others.
    bool shown(const char* name) const {
        ke::Node* node = layoutNode(name);
        return node && node->isVisible();
    }
};

// --- stakes and refusals ------------------------------------------------------------------------------

TEST_F(LinePlayTest, ASpinCostsBetTimesLinesSavedAtOnceAndEarnsItAsExperience) {
    // One stake to try: `stake` is written out as lines x bet (3 x 400 = 1200) instead of being
    // computed, so the screen's own multiplication is checked against an independent number.
    struct Case {
        int lines;
        int bet;
        int stake;
    };
    const Case cases[] = {{1, 100, 100}, {5, 1000, 5000}, {3, 400, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stake);
        openLine(20000);
        // The fields are set directly to reach each stake without a run of taps. It has to happen
        // before the spin button is pressed, because the stake is taken on that press.
        line->lineCount = c.lines;
        line->moneyBet = c.bet;
        const int expBefore = Kobal_Sqlite::getInstance()->currentExp;
        // The result is queued before the press because a spin draws its cells as it starts.
        // Queued later, the values would answer some other spin.
        forceNothing();
        tapButton("button_spin");
        ASSERT_TRUE(line->isSpinning);
        EXPECT_EQ(stored().money, 20000 - c.stake) << "saved before the reels run";
        EXPECT_EQ(line->totalBet, c.stake);
        const Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        // Going up a level may change currentExp so that the plain sum no longer holds. A level
        // above 1 is therefore accepted in place of the exact figure.
        EXPECT_TRUE(record->currentExp == expBefore + c.stake || record->expLevel > 1)
            << "the stake is fed as experience";
        runUntilIdle();
        EXPECT_EQ(stored().money, 20000 - c.stake) << "nothing won";
        // Takes the finished screen out of the scene so that the next case opens its own one
        // alone. After this, `line` must not be used until openLine() has run again.
        scene->removeAllChildren();
        step();
    }
}

TEST_F(LinePlayTest, BetAndLineButtonsRefuseAtTheirBoundsAndDuringASpin) {
    // One press: the lines and bet before it, the sound it should make, and the values after it. A
    // refusal leaves both values as they were and plays kFail.
    struct Case {
        const char* button;
        int lines;
        int bet;
        const char* sound;
        int linesAfter;
        int betAfter;
    };
    // Each bound is tried from both sides: at 1000 the plus button refuses, at 900 it steps to
    // 1000. The bet stays within 100 to 1000 and the lines within 1 to 5. The last row shows that
    // the max button raises the bet alone: 3 lines stay 3 lines.
    const Case cases[] = {
        {"button_money_plus", 5, 1000, kFail, 5, 1000}, {"button_money_plus", 5, 900, kButton, 5, 1000},
        {"button_money_minus", 5, 100, kFail, 5, 100},  {"button_money_minus", 5, 200, kButton, 5, 100},
        {"button_line_plus", 5, 100, kFail, 5, 100},    {"button_line_plus", 4, 100, kLine, 5, 100},
        {"button_line_minus", 1, 100, kFail, 1, 100},   {"button_line_minus", 2, 100, kLine, 1, 100},
        {"button_max", 3, 300, kButton, 3, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at lines " + std::to_string(c.lines) + ", bet " +
                     std::to_string(c.bet));
        openLine();
        line->lineCount = c.lines;
        line->moneyBet = c.bet;
        // Writing the fields does not redraw the labels, so they are refreshed by hand. Otherwise
        // a refused press, which changes nothing, would leave the opening texts in place and the
        // label checks below would fail.
        line->updateLabelLine();
        line->updateLabelMoneyBet(0);
        // Clears what opening the screen played, so the count of 1 below belongs to this press.
        audio->clear();
        tapButton(c.button);
        EXPECT_EQ(effectCount(c.sound), 1);
        EXPECT_EQ(line->lineCount, c.linesAfter);
        EXPECT_EQ(line->moneyBet, c.betAfter);
        EXPECT_EQ(line->labelLine->getString(), std::to_string(line->lineCount));
        EXPECT_EQ(line->labelMoney->getString(), std::to_string(line->moneyBet));
        scene->removeAllChildren();
        step();
    }

    // While the reels run the buttons are disabled; pressed anyway (a handler called), they refuse.
    openLine();
    forceNothing();
    tapButton("button_spin");
    for (const char* name : {"button_max", "button_line_minus", "button_line_plus", "button_money_minus",
                             "button_money_plus", "button_spin"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    audio->clear();
    // A tap on a disabled button would not get as far as the handler, so the handlers are called
    // directly to test their own check of the running spin. Each of the four plays the refusal
    // sound once, which makes the 4 below.
    line->buttonCallBackLineMinus(nullptr, 2);
    line->buttonCallBackLinePlus(nullptr, 2);
    line->buttonCallBackMoneyMinus(nullptr, 2);
    line->buttonCallBackMoneyPlus(nullptr, 2);
    EXPECT_EQ(effectCount(kFail), 4);
    line->buttonCallBackMaxBet(nullptr, 2);
    EXPECT_EQ(effectCount(kButton), 0) << "max bet during a spin does nothing";
    EXPECT_EQ(line->moneyBet, 100);
    EXPECT_EQ(line->lineCount, 5);
    runUntilIdle();
    EXPECT_TRUE(button("button_spin")->isEnabled());
}

TEST_F(LinePlayTest, ASpinTheWalletCannotPayIsRefusedAndChangesNothing) {
    // The opening stake is 5 lines x 100 = 500, so 499 is one coin short, the closest refusal
    // possible.
    openLine(499);
    forceNothing();
    tapButton("button_spin");
    EXPECT_FALSE(line->isSpinning);
    EXPECT_EQ(stored().money, 499);
    EXPECT_EQ(line->totalBet, 0);
    // The rolling sound stands for the reels having started, so a count of zero shows that the
    // refusal came before anything moved.
    EXPECT_EQ(audio->count("playEffect", "sound/roll_777.mp3"), 0);
    EXPECT_TRUE(button("button_spin")->isEnabled());
    EXPECT_FALSE(line->isWelcomeShowing) << "the try took the welcome sign down";
}

// --- automatic play -----------------------------------------------------------------------------------

TEST_F(LinePlayTest, AnAutomaticSeriesStartsOnlyWhenTheWalletCoversAllOfIt) {
    struct Case {
        int money;
        bool starts;
    };
    // 20 spins x 5 lines x 1000 = 100000, so the two wallets lie one coin either side of the
    // limit.
    for (const Case& c : {Case{99999, false}, Case{100000, true}}) {
        SCOPED_TRACE(c.money);
        openLine(c.money);
        line->moneyBet = 1000;
        openAutoPanel();
        EXPECT_FLOAT_EQ(line->buttonNode->getScale(), 1.f);
        tapButton("button_node/button_auto_20");
        EXPECT_EQ(line->autoTime, c.starts ? 20 : 0);
        EXPECT_EQ(line->isSpinning, c.starts);
        // The whole series must be affordable, but its cost is not taken in advance: right after
        // the start just the first spin's 5000 has gone, leaving 95000.
        EXPECT_EQ(stored().money, c.starts ? c.money - 5000 : c.money);
        EXPECT_EQ(shown("text_cancel_en"), c.starts);
        EXPECT_EQ(shown("text_auto_en"), !c.starts);
        EXPECT_EQ(shown("sprite_show_auto_time"), c.starts);
        scene->removeAllChildren();
        step();
    }
}

TEST_F(LinePlayTest, AnAutomaticSeriesPlaysItsSpinsCountingDownThenReturnsToIdle) {
    openLine(100000);
    // One losing result for each spin of the series. The queue is used up in order, so all five
    // can be set before the series starts.
    for (int i = 0; i < 5; ++i) {
        forceNothing();
    }
    openAutoPanel();
    tapButton("button_node/button_auto_5");
    EXPECT_EQ(effectCount(kButton), 2) << "the panel and the series";
    EXPECT_EQ(line->labelShowAutoTime->getString(), "5");
    std::vector<std::string> counts;
    for (int spin = 0; spin < 5; ++spin) {
        ASSERT_TRUE(line->isSpinning) << spin;
        EXPECT_TRUE(line->isAutoRound);
        runUntilReelsStop();
        // 24 frames are the 0.4 s pause after the reels, 60 the one-second sign of a losing spin,
        // and one more lets the next spin begin. A change to either timing in the screen has to be
        // followed here.
        step(24 + 60 + 1); // the pause and the nothing sign
        counts.push_back(line->labelShowAutoTime->getString());
    }
    // The label counts the running spin too: it reads 5 during the first and 4 once the second has
    // started. After the fifth no new spin rewrites it, so the hidden label still holds 1 while
    // autoTime is already 0.
    EXPECT_EQ(counts, (std::vector<std::string>{"4", "3", "2", "1", "1"}));
    EXPECT_FALSE(line->isSpinning);
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_EQ(stored().money, 100000 - 5 * 500);
    EXPECT_FALSE(shown("sprite_show_auto_time"));
    EXPECT_TRUE(shown("text_auto_en"));
    EXPECT_FALSE(shown("text_cancel_en"));
    EXPECT_TRUE(button("button_spin")->isEnabled());
}

TEST_F(LinePlayTest, AnAutomaticSpinTheWalletCannotPayEndsTheSeries) {
    openLine(10000);
    forceNothing();
    line->startAutoPlay(20); // 20 x 500 = 10000: just covered
    ASSERT_EQ(line->autoTime, 20);
    // The wallet is changed in memory and then saved, so the screen's next check and the stored()
    // reading below work from the same amount. 100 is less than the 500 a spin costs.
    Kobal_Sqlite::getInstance()->money = 100; // spent elsewhere meanwhile
    Kobal_Sqlite::getInstance()->saveUserData();
    // isSpinning stays true from one automatic spin to the next, so the first time it reads false
    // the series itself is over, not just its first spin.
    ASSERT_TRUE(stepUntil([this] { return !line->isSpinning; }));
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_EQ(stored().money, 100) << "the second spin was refused";
    EXPECT_FALSE(line->spriteShowAutoTime->isVisible());
    EXPECT_TRUE(button("button_spin")->isEnabled());
}

// --- free spins ---------------------------------------------------------------------------------------

// A scatter line on a hand spin: three free spins follow on their own, take no stake and give no
// experience; the series' winnings go to the spin banner once, at its end.
TEST_F(LinePlayTest, FreeSpinsFromAHandSpinPlayThemselvesAndReportOnce) {
    openLine(10000);
    // Four results in playing order: the paid spin that gives the free spins, then the three free
    // ones, winning 500, nothing and 500.
    force(kTopScatter);
    force(kMiddleThrees);
    forceNothing();
    force(kMiddleThrees);
    tapButton("button_spin");
    runUntilReelsStop();
    step(25); // the settlement
    // Free spins run on the automatic-play counter, so both counters are set to 3. That is also
    // why the automatic button offers a cancel during a hand-started series.
    EXPECT_EQ(line->freeTime, 3);
    EXPECT_EQ(line->autoTime, 3);
    EXPECT_TRUE(shown("sprite_free_spin"));
    EXPECT_TRUE(shown("text_free_en"));
    EXPECT_TRUE(shown("text_cancel_en"));
    const int expAfterPaid = Kobal_Sqlite::getInstance()->currentExp;

    for (int spin = 0; spin < 3; ++spin) {
        // freeTime still includes the running spin, so it reads 3, 2 and 1 as the three free spins
        // begin. Waiting for that value together with isFreeRound catches the start of each one.
        ASSERT_TRUE(stepUntil([this, spin] { return line->isFreeRound && line->freeTime == 3 - spin; }))
            << spin;
        // A win is paid when its spin settles, not when it starts. The wallet reads 9500 during
        // the first free spin, 10000 during the second and, as the second won nothing, 10000
        // during the third; the last 500 arrives after the loop.
        EXPECT_EQ(stored().money, 10000 - 500 + (spin >= 1 ? 500 : 0)) << "no stake for a free spin";
        EXPECT_TRUE(shown("text_free_en"));
        EXPECT_TRUE(shown("text_cancel_en"));
        EXPECT_TRUE(spinBannerTexts().empty()) << "nothing reported before the series ends";
    }
    ASSERT_TRUE(stepUntil([this] { return !line->isSpinning; }));
    runUntilIdle();
    EXPECT_EQ(line->freeTime, 0);
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_EQ(stored().money, 10000 - 500 + 2 * 500);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->currentExp, expAfterPaid) << "free spins earn no experience";
    // The visit's totals count money really staked: one paid spin of 500 against winnings of 2 x
    // 500 = 1000.
    EXPECT_EQ(line->totalBet, 500);
    EXPECT_EQ(line->totalWin, 1000);
    const std::vector<std::string> reports = spinBannerTexts();
    ASSERT_EQ(reports.size(), 1u);
    // The spaces around each number make it match as a whole word, so a 3 inside a longer number
    // would not pass for the spin count.
    EXPECT_NE(reports[0].find(" 1000 "), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(" 3 "), std::string::npos) << reports[0];
    EXPECT_FALSE(shown("text_free_en"));
    EXPECT_TRUE(shown("text_auto_en"));
}

TEST_F(LinePlayTest, AFreeSpinSeriesThatWonNothingReportsNothing) {
    openLine(10000);
    force(kTopScatter);
    for (int i = 0; i < 3; ++i) {
        forceNothing();
    }
    tapButton("button_spin");
    runUntilReelsStop();
    step(25);
    ASSERT_EQ(line->freeTime, 3);
    // Plays on until neither a spin nor a pending automatic spin is left. The guard allows four
    // rounds, enough for one per spin (the paid one and three free), so a series that never ends
    // fails the checks below instead of hanging the test.
    for (int guard = 0; guard < 4 && (line->isSpinning || line->autoTime > 0); ++guard) {
        runUntilIdle();
        step();
    }
    EXPECT_EQ(line->freeTime, 0);
    EXPECT_TRUE(spinBannerTexts().empty());
    EXPECT_EQ(stored().money, 10000 - 500);
}

TEST_F(LinePlayTest, CancellingDuringFreeSpinsForfeitsTheRestAndReportsTheWinningsSoFar) {
    openLine(10000);
    force(kTopScatter);
    force(kMiddleThrees);
    force(kMiddleThrees);
    tapButton("button_spin");
    runUntilReelsStop();
    step(25);
    // The first free spin wins 500; cancel during the second.
    ASSERT_TRUE(stepUntil([this] { return line->isFreeRound && line->freeTime == 2; }));
    ASSERT_EQ(line->freeTime, 2);
    // The same button opens the series panel when nothing is pending and cancels when automatic or
    // free spins are waiting. Here it is a cancel, so the counters drop to zero at once while the
    // reels keep turning.
    tapButton("button_auto");
    EXPECT_EQ(line->freeTime, 0);
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_FALSE(line->isFreeRound);
    EXPECT_FALSE(shown("text_free_en"));
    EXPECT_TRUE(shown("text_auto_en"));
    std::vector<std::string> reports = spinBannerTexts();
    ASSERT_EQ(reports.size(), 1u);
    // The spins played so far, and every coin the series has won: the running spin's win was fixed when
    // it started and is paid when it stops.
    EXPECT_NE(reports[0].find(" 1000 "), std::string::npos) << reports[0];
    // The count covers finished free spins, so the one still running is left out, although its 500
    // is already part of the 1000 reported.
    EXPECT_NE(reports[0].find(" 1 "), std::string::npos) << reports[0];

    // The spin in progress runs to its end and pays; nothing follows it.
    runUntilIdle();
    step(2);
    EXPECT_FALSE(line->isSpinning);
    EXPECT_EQ(stored().money, 10000 - 500 + 500 + 500);
    // The series was reported at the cancel, so the end of the running spin must not add a second
    // message.
    EXPECT_EQ(spinBannerTexts().size(), 1u);
}

// A win with free spins shows the win sign for 2 s, then the free-spin sign with automatic play on. A
// cancel pressed before that sign forfeits the free spins; the sign then leaves automatic play off, and
// the next press opens the series panel.
TEST_F(LinePlayTest, CancellingBeforeTheFreeSpinSignLeavesAutomaticPlayOff) {
    openLine(10000);
    force(kWinAndScatter);
    tapButton("button_spin");
    runUntilReelsStop();
    // The log line "scrollMoveOver" marks the settlement, the moment after the pause when the
    // result is shown. Several tests wait for it because the sign timings are measured from there.
    while (log.countExact("scrollMoveOver") == 0) {
        step();
    }
    ASSERT_EQ(line->autoTime, 3);
    // One second is halfway through the 2 s win sign, so the cancel falls before the free-spin
    // sign. The 1.5 s further on reach 2.5 s, when that sign is up.
    advance(1.0);
    tapButton("button_auto"); // AUTO still reads AUTO, but the free spins are waiting: a cancel
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_EQ(line->freeTime, 0);
    advance(1.5); // the free-spin sign
    EXPECT_TRUE(line->spriteFreeSpin->isVisible());
    EXPECT_FALSE(shown("text_cancel_en"));
    EXPECT_TRUE(shown("text_auto_en"));
    EXPECT_FALSE(line->spriteShowAutoTime->isVisible());
    runUntilIdle();
    step(2);
    EXPECT_EQ(line->autoTime, 0);
    EXPECT_EQ(stored().money, 10000 - 500 + 500);
    // With both counters at zero the button must open the panel again. Had the free-spin sign
    // switched automatic play back on, this press would have been taken as a cancel.
    tapButton("button_auto");
    step(20);
    EXPECT_FLOAT_EQ(line->buttonNode->getScale(), 1.f) << "the series panel opens";
    EXPECT_EQ(line->autoTime, 0);
}

// --- the presentation ---------------------------------------------------------------------------------

TEST_F(LinePlayTest, TheSignsLastOneTwoOrFourSeconds) {
    // One kind of result with its signs. `result` points to the rows of one of the grids above, or
    // is null for a spin that wins nothing; `seconds` is the time from settlement until the signs
    // are over.
    struct Case {
        const char* what;
        const int (*result)[3];
        double seconds;
        bool winSign;
        bool freeSign;
        int winSounds;
    };
    const Case cases[] = {
        {"nothing", nullptr, 1.0, false, false, 0},
        {"a win", kMiddleThrees, 2.0, true, false, 1},
        {"free spins", kTopScatter, 2.0, false, true, 1},
        {"a win and free spins", kWinAndScatter, 4.0, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openLine();
        if (c.result) {
            // force() takes a reference to a whole 3 x 3 array, while the case holds a pointer to
            // its first row. The cells are copied into a real array to get the type it needs.
            int cells[3][3];
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    cells[r][k] = c.result[r][k];
                }
            }
            force(cells);
        } else {
            forceNothing();
        }
        tapButton("button_spin");
        runUntilReelsStop();
        while (log.countExact("scrollMoveOver") == 0) {
            step();
        }
        const double settled = run.time();
        EXPECT_EQ(line->spriteWin->isVisible(), c.winSign);
        EXPECT_EQ(line->labelWinMoney->isVisible(), c.winSign);
        EXPECT_EQ(line->spriteFreeSpin->isVisible(), c.freeSign);
        EXPECT_EQ(effectCount(kWinSound), c.winSounds);
        if (c.winSign) {
            EXPECT_EQ(line->labelWinMoney->getString(), "500");
        }
        if (c.seconds == 4.0) {
            // At 60 frames a second, 119 frames are one short of 2 s: the win sign must still be
            // up, and the very next frame must swap it for the free-spin sign.
            step(119);
            EXPECT_TRUE(line->spriteWin->isVisible());
            step();
            EXPECT_FALSE(line->spriteWin->isVisible()) << "the free-spin sign takes over at 2 s";
            EXPECT_TRUE(line->spriteFreeSpin->isVisible());
        }
        // The "autoTime is " message is taken as the end of the signs. The 10 s limit ends the
        // wait if it never comes, and the duration check then fails.
        while (log.count("autoTime is ") == 0 && run.time() - settled < 10.0) {
            step();
        }
        // A frame and a half of tolerance, 25 ms, allows for the end falling on a neighbouring
        // frame.
        EXPECT_NEAR(run.time() - settled, c.seconds, 1.5 / 60);
        scene->removeAllChildren();
        step();
        // The log must be emptied between cases. An old "scrollMoveOver" would end the next case's
        // wait at once, before its spin had settled.
        log.clear();
        audio->clear();
    }
}

// Winning lines flash all together for 1 s with their sounds, then one by one; the cycle repeats.
TEST_F(LinePlayTest, WinningLinesFlashTogetherThenInTurn) {
    openLine();
    // Lines 1, 2 and 4 pay (threes on the middle and top rows, and the diagonal through them).
    const int result[3][3] = {{3, 3, 3}, {3, 3, 6}, {0, 2, 3}};
    force(result);
    tapButton("button_spin");
    runUntilReelsStop();
    while (log.countExact("scrollMoveOver") == 0) {
        step();
    }
    ASSERT_EQ(line->lineResults[0], 3);
    ASSERT_EQ(line->lineResults[1], 3);
    ASSERT_EQ(line->lineResults[3], 3);
    // Reads the five line sprites in line order at the moment of the call, so one comparison shows
    // both which lines are lit and which are dark.
    auto visible = [this] {
        std::vector<bool> v;
        for (const auto& sprite : line->lineSprites) {
            v.push_back(sprite->isVisible());
        }
        return v;
    };
    using V = std::vector<bool>;
    // Sampled in the lit half of a flash's last blink.
    advance(0.2);
    EXPECT_EQ(visible(), (V{true, true, false, true, false}));
    EXPECT_EQ(effectCount("sound/win1.mp3"), 1);
    EXPECT_EQ(effectCount("sound/win2.mp3"), 1);
    EXPECT_EQ(effectCount("sound/win4.mp3"), 1);
    EXPECT_EQ(effectCount("sound/win3.mp3"), 0);
    advance(1.0);
    EXPECT_EQ(visible(), (V{true, false, false, false, false}));
    advance(1.0);
    EXPECT_EQ(visible(), (V{false, true, false, false, false}));
    advance(1.0);
    EXPECT_EQ(visible(), (V{false, false, false, true, false}));
    advance(1.0); // the cycle of 4 s starts again: all three together
    EXPECT_EQ(visible(), (V{true, true, false, true, false}));
    EXPECT_EQ(effectCount("sound/win1.mp3"), 3);
}

// With fewer lines played, only the played ones flash and sound, however many of the five would win.
TEST_F(LinePlayTest, OnlyPlayedLinesFlashAndSound) {
    openLine();
    for (int i = 0; i < 3; ++i) {
        tapButton("button_line_minus");
    }
    ASSERT_EQ(line->lineCount, 2);
    advance(1.5);                                                  // the line count's own flash is over
    const int allThrees[3][3] = {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}; // every one of the five lines pays
    force(allThrees);
    tapButton("button_spin");
    runUntilReelsStop();
    while (log.countExact("scrollMoveOver") == 0) {
        step();
    }
    // Two winning lines make a cycle of 1 s together plus 1 s each, 3 s in all. Watching 4 s of
    // frames covers a full cycle and the start of the next, so a line that lit up at any point
    // would be counted.
    std::vector<int> lit(5, 0); // frames each line showed
    for (int frame = 0; frame < 4 * 60; ++frame) {
        step();
        for (int k = 0; k < 5; ++k) {
            lit[static_cast<std::size_t>(k)] +=
                line->lineSprites[static_cast<std::size_t>(k)]->isVisible() ? 1 : 0;
        }
    }
    EXPECT_GT(lit[0], 0);
    EXPECT_GT(lit[1], 0);
    EXPECT_EQ(lit[2] + lit[3] + lit[4], 0) << "lines 3 to 5 are not played";
    EXPECT_GE(effectCount("sound/win1.mp3"), 1);
    EXPECT_GE(effectCount("sound/win2.mp3"), 1);
    EXPECT_EQ(effectCount("sound/win3.mp3"), 0);
    EXPECT_EQ(effectCount("sound/win4.mp3"), 0);
    EXPECT_EQ(effectCount("sound/win5.mp3"), 0);
}

TEST_F(LinePlayTest, BestLinesOfSevenOrEightOpenTheBigWinAndAHundredTheMegaForm) {
    // One result and whether it opens the pop-up. `headline` is the title image that tells the big
    // form from the mega form, in English because openLine() is called with its default language.
    struct Case {
        const char* what;
        const int (*result)[3];
        bool opens;
        const char* headline;
    };
    const Case cases[] = {
        {"x7", kMiddleFives, true, "image/pop/bigwin_word_eng.png"},
        {"x100", kMiddleSevens, true, "image/pop/megawin_word_eng.png"},
        {"x6 on two lines", kTwoSixTimes, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openLine();
        int cells[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                cells[r][k] = c.result[r][k];
            }
        }
        force(cells);
        tapButton("button_spin");
        runUntilReelsStop();
        while (log.countExact("scrollMoveOver") == 0) {
            step();
        }
        ASSERT_EQ(line->megaWinLayer != nullptr, c.opens);
        if (c.opens) {
            // The pop-up's layout is looked up as its last child, so a child added after the
            // layout would break this search.
            ke::Node* layout = line->megaWinLayer->getChildren().back();
            auto* headline = dynamic_cast<ke::Sprite*>(layout->getChildByName("title"));
            ASSERT_NE(headline, nullptr);
            EXPECT_EQ(headline->getImagePath(), c.headline);
        }
        scene->removeAllChildren();
        step();
        log.clear();
    }
}

TEST_F(LinePlayTest, AnAutomaticSeriesGoesOnUnderTheBigWinPopUp) {
    openLine(100000);
    force(kMiddleFives);
    forceNothing();
    line->startAutoPlay(5);
    runUntilReelsStop();
    while (log.countExact("scrollMoveOver") == 0) {
        step();
    }
    ASSERT_NE(line->megaWinLayer, nullptr);
    advance(2.1); // the win sign's 2 s: the next spin starts while the pop-up is still up
    EXPECT_NE(line->megaWinLayer, nullptr);
    EXPECT_TRUE(line->isSpinning);
    EXPECT_EQ(line->autoTime, 4);
    // 2.1 s and 2.5 s make 4.6 s after the settlement, just past the pop-up's 4.5 s.
    advance(2.5);
    EXPECT_EQ(line->megaWinLayer, nullptr) << "gone after 4.5 s";
}

// --- the screen's rules -------------------------------------------------------------------------------

TEST_F(LinePlayTest, TheFirstSpinRemovesTheWelcomeSignForGood) {
    openLine();
    int seen = 0;
    for (int frame = 0; frame < 90; ++frame) {
        step();
        // Counts the visible frames out of 90. A sign that stayed lit would give 90 and a hidden
        // one 0, so a count between the two limits shows blinking.
        seen += line->spriteWelcom->isVisible() ? 1 : 0;
    }
    EXPECT_GT(seen, 20);
    EXPECT_LT(seen, 70) << "it blinks";
    EXPECT_TRUE(line->spriteSeven->isVisible());
    forceNothing();
    tapButton("button_spin");
    // Ten seconds of frames cover the spin and the time after it. Each frame is checked because a
    // sign that had gone back to blinking would be dark in some of them.
    for (int frame = 0; frame < 600; ++frame) {
        step();
        ASSERT_FALSE(line->spriteWelcom->isVisible());
        ASSERT_FALSE(line->spriteSeven->isVisible());
    }
    EXPECT_FALSE(line->isWelcomeShowing);
}

TEST_F(LinePlayTest, TheLeverSpinsOnlyFromIdle) {
    openLine();
    const ke::Vec2 lever = line->spinStick->getPosition();
    run.touchDown(lever);
    step();
    EXPECT_TRUE(line->spinStick->isPressed);
    EXPECT_EQ(line->spinStick->getImagePath(), SpinStick::DOWN_IMAGE);
    EXPECT_EQ(effectCount(kStick), 1);
    forceNothing();
    // The lever spins on release, not on the press, so the result can still be queued while it is
    // held down.
    run.touchUp(lever);
    EXPECT_TRUE(line->isSpinning) << "released, the lever spins";
    EXPECT_FALSE(line->spinStick->isPressed);
    EXPECT_EQ(line->spinStick->getImagePath(), SpinStick::UP_IMAGE);

    // While the reels run the lever does not move.
    step(30);
    run.tap(lever);
    EXPECT_FALSE(line->spinStick->isPressed);
    EXPECT_EQ(effectCount(kStick), 1);
    EXPECT_EQ(audio->count("playEffect", "sound/roll_777.mp3"), 1);

    // Nor while automatic spins are pending.
    runUntilIdle();
    line->startAutoPlay(5);
    runUntilReelsStop();
    step(25 + 61); // between two automatic spins the screen never stands idle
    run.tap(lever);
    EXPECT_EQ(effectCount(kStick), 1);

    // A touch away from the lever starts nothing.
    line->cancelAutoPlay();
    runUntilIdle();
    // The count is taken once the cancelled series has run out, so a spin still finishing cannot
    // be mistaken for one started by the touch.
    const int spins = audio->count("playEffect", "sound/roll_777.mp3");
    run.tap(ke::Vec2(320.f, 700.f));
    EXPECT_FALSE(line->isSpinning);
    EXPECT_EQ(audio->count("playEffect", "sound/roll_777.mp3"), spins);
}

TEST_F(LinePlayTest, TheLeverSoundsOnceHoweverOftenItIsPressed) {
    openLine();
    line->spinStick->press();
    line->spinStick->press();
    EXPECT_EQ(effectCount(kStick), 1);
    // idle() raises the lever and answers whether it had been down. It starts no spin itself, as
    // isSpinning shows below; that is left to whoever acts on the answer.
    EXPECT_TRUE(line->spinStick->idle());
    EXPECT_FALSE(line->spinStick->idle()) << "a lever that is up starts nothing";
    EXPECT_FALSE(line->isSpinning);
}

TEST_F(LinePlayTest, TheSpinButtonPullsTheLeverAndSpinsOnRelease) {
    openLine();
    ke::Node* spin = layoutNode("button_spin");
    run.touchDown(kt::FrameTest::centreOf(spin));
    step();
    EXPECT_TRUE(line->spinStick->isPressed);
    EXPECT_EQ(effectCount(kStick), 2) << "the button's clunk and the lever's";
    forceNothing();
    // The button shares the lever's press and release: touching it lowers the lever, and letting
    // go raises it and starts the spin.
    run.touchUp(kt::FrameTest::centreOf(spin));
    EXPECT_FALSE(line->spinStick->isPressed);
    EXPECT_TRUE(line->isSpinning);
}

// Leaving in the middle of a spin (the title bar's way back does not wait): the stake stays taken, the
// win is never paid, the rolling sound stops, whether the reels are still turning or have just stopped
// and the settlement is 0.4 s away.
TEST_F(LinePlayTest, LeavingMidSpinForfeitsItsWin) {
    struct Case {
        const char* when;
        bool reelsStopped;
    };
    for (const Case& c : {Case{"reels turning", false}, Case{"in the pause after the reels", true}}) {
        SCOPED_TRACE(c.when);
        openLine(10000);
        force(kMiddleSevens);
        tapButton("button_spin");
        // The win is fixed as the spin starts, here 100 x 100 = 10000, but not yet paid. This
        // makes sure there is something to lose by leaving.
        ASSERT_EQ(line->winMoney, 10000);
        if (c.reelsStopped) {
            runUntilReelsStop();
            // Six frames are well inside the 24-frame pause, and the check after them confirms
            // that the settlement has not run yet.
            step(6);
            ASSERT_EQ(log.countExact("scrollMoveOver"), 0);
        } else {
            advance(3.0);
        }
        audio->clear();
        ke::Director::getInstance()->replaceScene(ke::Scene::create());
        step();
        // The layer went with the replaced scene, so the pointer is cleared before anything can
        // reach through it.
        line = nullptr;
        EXPECT_EQ(audio->count("stopEffect"), 1) << "the rolling sound";
        EXPECT_EQ(audio->count("stopMusic"), 1);
        // Far longer than the rest of the spin would take, so a callback that outlived the screen
        // would have paid or logged by now. The wallet is then checked both in the file and in
        // memory.
        advance(10.0);
        EXPECT_EQ(stored().money, 10000 - 500);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 10000 - 500);
        EXPECT_EQ(log.countExact("scrollMoveOver"), 0) << "nothing of the spin runs on";
        // The fixture must follow the new running scene, since the one it knew has been replaced
        // and the next case opens its screen again.
        scene = ke::Director::getInstance()->getRunningScene();
        log.clear();
    }
}

TEST_F(LinePlayTest, TheCatchUpRuleSeesTheVisitsTotalsAndFreeSpinsAddNoStake) {
    openLine();
    // Sets up a visit that has already staked 5000 without a win. The next losing spin adds its
    // 500, so the spin after it starts from 5500.
    line->totalBet = 5000;
    forceNothing();
    tapButton("button_spin");
    runUntilIdle();
    EXPECT_EQ(line->totalBet, 5500);
    // Emptied so that front() below is the first draw of the next spin. A catch-up decision is
    // drawn before the nine cells, so it has to be that one.
    drawsAsked.clear();
    force(kMiddleThrees, {1}); // the catch-up decision: not forced this time
    tapButton("button_spin");
    ASSERT_FALSE(drawsAsked.empty());
    EXPECT_EQ(drawsAsked.front(), (std::pair<int, int>{0, 1})) << "5500 staked, nothing won: catch-up due";
    runUntilIdle();
    EXPECT_EQ(line->totalWin, 500);
}

TEST_F(LinePlayTest, TheTimedBonusCountsDownEverySecondHereToo) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 100;
    openLine();
    advance(10.0);
    // A second of tolerance either way allows for where the first tick falls after the screen
    // opens.
    EXPECT_NEAR(Kobal_Sqlite::getInstance()->bonusRemainTime, 90, 1);
}

TEST_F(LinePlayTest, TheInformationButtonOpensTheRulesPage) {
    openLine();
    tapButton("button_info");
    ke::Node* hint = nullptr;
    // The page is found by its type among the screen's direct children, which also makes the
    // static_cast below valid.
    for (ke::Node* child : line->getChildren()) {
        if (dynamic_cast<HintLayer*>(child)) {
            hint = child;
        }
    }
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getLocalZOrder(), 5);
    // The page is given the game it was opened from, which must be this slot.
    EXPECT_EQ(static_cast<HintLayer*>(hint)->game, GAME_LINE);
    EXPECT_EQ(effectCount(kButton), 1);
}

} // namespace
