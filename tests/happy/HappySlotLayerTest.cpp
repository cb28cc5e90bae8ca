// The happy slot screen driven as a player drives it: the day's free spin and the paid ones, a wallet
// that cannot pay, the prize paid when the last reel stops, the lamp and the big-win pop-up by prize, the
// reels' stop order and sounds, the rules page, the timed-bonus tick, the music, and leaving in mid-play.
#include "HappyFixture.h"
#include "HappySlotRules.h"
#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "TextBanner.h"
#include "TitleLayer.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <cstdint>
#include <cstdio>

namespace {

using kt::HappyTest;

// The table of wallets further down spells this stake out as 555, so a change of the rule needs
// that table changed as well.
constexpr int kCost = HappySlotRules::kSpinCost;

TEST_F(HappyTest, EnteringStopsTheThreeReelsOnceAndPaysNothing) {
    Kobal_Sqlite::getInstance()->money = 1000;
    openScreen();
    EXPECT_EQ(stopSounds(), 3) << "each reel stops once in the first frame";
    EXPECT_FALSE(screen->isSpinning());
    ASSERT_NE(screen->spinButton, nullptr);
    EXPECT_TRUE(screen->spinButton->isEnabled());
    // One second of frames at rest shows that a reel which has stopped does not stop, or sound,
    // again.
    step(60);
    EXPECT_EQ(stopSounds(), 3);
    EXPECT_EQ(stored().money, 1000);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000);
    // The start digits are drawn while the screen is built and this test scripts none, so only
    // their range can be checked.
    for (int r = 0; r < 3; ++r) {
        const int digit = screen->shownDigit(r);
        EXPECT_GE(digit, 0);
        EXPECT_LE(digit, 9);
        // The centre cell's sprite rests on the centre of the reel window.
        const scroll_content_struct* centre = screen->scrollLines[r][1];
        EXPECT_EQ(centre->sprite->getPosition(), centre->stdPosition);
        const ke::Size& window = screen->scrollBackgrounds[r]->getContentSize();
        EXPECT_FLOAT_EQ(centre->stdPosition.y, window.height / 2.f);
    }
    EXPECT_EQ(audio->currentMusic(), "sound/music_dailybonus1.mp3");
}

TEST_F(HappyTest, TheDaysFirstSpinIsFreeAndTheNextCostsFiveHundredFiftyFive) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = 1000;
    record->isDailyBonusUsed = false;
    openScreen();
    ke::Node* cost = node("ShowSpinCost");
    ASSERT_NE(cost, nullptr);
    EXPECT_FALSE(cost->isVisible());
    EXPECT_TRUE(node("hint_en")->isVisible());

    // Draws are scripted after openScreen, since building the screen draws three start digits and
    // would use them up.
    RandomCreator::pushScriptedResults(drawsFor(123));
    tapSpin();
    EXPECT_TRUE(screen->isSpinning());
    EXPECT_EQ(record->money, 1000) << "the free spin takes nothing";
    EXPECT_TRUE(stored().isDailyBonusUsed) << "the flag is saved with the spin";
    EXPECT_TRUE(cost->isVisible());
    EXPECT_FALSE(node("hint_en")->isVisible());
    EXPECT_FALSE(node("hint_ch")->isVisible());
    ASSERT_TRUE(runUntilStopped());
    // The free spin adds the prize alone: 1000 + 123. The paid one below leaves 1123 - 555 + 45 =
    // 613.
    EXPECT_EQ(stored().money, 1123);

    RandomCreator::pushScriptedResults(drawsFor(45));
    tapSpin();
    EXPECT_EQ(stored().money, 1123 - kCost) << "the stake is saved at the press";
    ASSERT_TRUE(runUntilStopped());
    EXPECT_EQ(shownFace(), 45);
    EXPECT_EQ(stored().money, 1123 - kCost + 45);
}

TEST_F(HappyTest, AScreenOpenedAfterTheFreeSpinShowsTheCost) {
    // The flag is read while the screen is built: once the free spin is used, the cost is shown
    // and the hints are hidden in both languages, without any spin on this screen.
    Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
    openScreen(LOCALIZATION_CH);
    EXPECT_TRUE(node("ShowSpinCost")->isVisible());
    EXPECT_FALSE(node("hint_en")->isVisible());
    EXPECT_FALSE(node("hint_ch")->isVisible());
    EXPECT_TRUE(node("title_ch")->isVisible());
    EXPECT_FALSE(node("title_en")->isVisible());
    EXPECT_TRUE(node("ShowSpinCost")->getChildByName("cost_ch")->isVisible());
    EXPECT_FALSE(node("ShowSpinCost")->getChildByName("cost_en")->isVisible());
}

TEST_F(HappyTest, APaidSpinNeedsFiveHundredFiftyFiveCoins) {
    struct Case {
        int money;
        bool spins;
    };
    // 555 is the smallest wallet that can pay and 554 the largest that cannot.
    for (const Case c : {Case{555, true}, Case{554, false}, Case{0, false}, Case{556, true}}) {
        SCOPED_TRACE(c.money);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = c.money;
        record->isDailyBonusUsed = true;
        record->currentExp = 0;
        openScreen();
        // The audio recorder keeps counting across the rows, so each row compares with the count
        // it started from.
        const int spinsBefore = spinSounds();
        RandomCreator::pushScriptedResults(drawsFor(321));
        tapSpin();
        step();
        if (c.spins) {
            EXPECT_TRUE(screen->isSpinning());
            // The stake leaves the saved wallet at the press and the prize follows when the reels
            // stop: 555 goes to 0 and then to 321.
            EXPECT_EQ(stored().money, c.money - kCost) << "0 left before the prize when exactly 555";
            EXPECT_EQ(spinSounds(), spinsBefore + 1);
            EXPECT_EQ(stored().currentExp, HappySlotRules::kSpinExp);
            EXPECT_FALSE(screen->spinButton->isEnabled());
            ASSERT_TRUE(runUntilStopped());
            EXPECT_EQ(stored().money, c.money - kCost + 321);
        } else {
            EXPECT_FALSE(screen->isSpinning()) << "the reels stay";
            EXPECT_EQ(stored().money, c.money);
            EXPECT_EQ(record->money, c.money);
            EXPECT_EQ(spinSounds(), spinsBefore) << "no spin sound";
            EXPECT_EQ(stored().currentExp, 0) << "no experience";
            EXPECT_TRUE(screen->spinButton->isEnabled());
            // The face 321 takes two draws, its band and its number. Both being left proves that
            // the wallet is checked before anything is drawn.
            EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 2u) << "nothing was drawn";
        }
        // Draws left by a refused spin would otherwise become the start digits of the next row's
        // screen.
        RandomCreator::clearScriptedResults();
        // openScreen does not remove an earlier screen, so without this two of them would run in
        // the same scene.
        screen->removeFromParent();
        step();
    }
}

TEST_F(HappyTest, ThePrizeIsPaidInTheFrameTheLastReelStops) {
    struct Case {
        int face;
        int prize;
    };
    // 000 pays 5000 and another triple pays its digit times 1111, so 777 pays 7777. Any other face
    // pays its own number: 990 pays 990, and 001 pays 1.
    for (const Case c : {Case{0, 5000}, Case{777, 7777}, Case{111, 1111}, Case{990, 990}, Case{1, 1}}) {
        SCOPED_TRACE(c.face);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 10000;
        record->isDailyBonusUsed = true;
        openScreen();
        RandomCreator::pushScriptedResults(drawsFor(c.face));
        screen->buttonCallBackSpin(nullptr, 2);
        // The prize is settled at the press and waits in winMoney until the last reel stops.
        EXPECT_EQ(screen->winMoney, c.prize);
        // The loop is written out here so that the saved wallet can be checked before each frame,
        // and the checks after it run without a further step. A payment made one frame late would
        // therefore fail.
        while (screen->isSpinning()) {
            EXPECT_EQ(stored().money, 10000 - kCost) << "nothing paid while a reel turns";
            step();
        }
        EXPECT_EQ(shownFace(), c.face);
        EXPECT_EQ(stored().money, 10000 - kCost + c.prize);
        EXPECT_EQ(screen->winMoney, 0);
        step(30);
        EXPECT_EQ(stored().money, 10000 - kCost + c.prize) << "paid once";
        screen->removeFromParent();
        step();
    }
}

TEST_F(HappyTest, ThePrizeDecidesTheLampThePopUpAndTheNews) {
    struct Case {
        int face;
        bool celebrates;
        bool popUp;
        bool news;
    };
    // The faces sit on both sides of each border: the lamp celebrates 556 but not 554, and the
    // pop-up comes at 656 but not at 655. The face 555 cannot mark the first border, because as a
    // triple it pays 5555. News needs more than 998 coins here, which 111 brings with its 1111.
    const Case cases[] = {
        {554, false, false, false}, {556, true, false, false}, {655, true, false, false},
        {656, true, true, false},   {998, true, true, false},  {111, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 10000;
        record->isDailyBonusUsed = true;
        openScreen();
        RandomCreator::pushScriptedResults(drawsFor(c.face));
        screen->buttonCallBackSpin(nullptr, 2);
        ASSERT_TRUE(runUntilStopped());
        EXPECT_EQ(popups("MegaWinLayer"), c.popUp ? 1 : 0);
        EXPECT_EQ(screen->titleLayer->messageBanner->bannerEvents.size(), c.news ? 1u : 0u);
        // Idle: a blink every second (4 changes in 2 s); the celebration blinks twice in 1.2 s, then six
        // times in 0.8 s (16 changes in 2 s).
        const int toggles = lampToggles(2.0);
        // The limits of 14 and 5 leave a margin around the counts of 16 and 4, since the two
        // seconds may begin in the middle of a blink.
        if (c.celebrates) {
            EXPECT_GE(toggles, 14);
        } else {
            EXPECT_LE(toggles, 5);
        }
        // The next spin puts the lamp back to its idle blinking, even one the wallet refuses.
        record->money = 0;
        // An empty wallet makes the spin refused, so the lamp has to be put back before the check
        // for money can end the call.
        screen->buttonCallBackSpin(nullptr, 2);
        EXPECT_LE(lampToggles(2.0), 5);
        screen->removeFromParent();
        step();
    }
}

TEST_F(HappyTest, TheReelsStopInOrderEachWithOneStopSound) {
    Kobal_Sqlite::getInstance()->money = 5000;
    Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
    openScreen();
    RandomCreator::pushScriptedResults(drawsFor(258));
    screen->buttonCallBackSpin(nullptr, 2);
    float distance[3];
    for (int r = 0; r < 3; ++r) {
        // The distances are set at the press and shrink with each frame, so they are copied before
        // the first step.
        distance[r] = screen->remainScrollDistance[r];
    }
    // Opening the screen has already played three stop sounds, which must not be counted for this
    // spin.
    const int before = stopSounds();
    int stopFrame[3] = {-1, -1, -1};
    // The longest distance stays below 6000 px, which at 25 px a frame is used up within these 240
    // frames.
    for (int frame = 1; frame <= 4 * 60 && screen->isSpinning(); ++frame) {
        step();
        int stopped = 0;
        for (int r = 0; r < 3; ++r) {
            // A negative distance marks a reel at rest; 0 still counts as turning.
            if (screen->remainScrollDistance[r] < 0 && stopFrame[r] < 0) {
                stopFrame[r] = frame;
            }
            stopped += stopFrame[r] >= 0 ? 1 : 0;
        }
        // Comparing in every frame catches a sound that comes early, late or twice, which a total
        // at the end would miss.
        EXPECT_EQ(stopSounds() - before, stopped) << "frame " << frame;
    }
    ASSERT_FALSE(screen->isSpinning());
    EXPECT_LT(stopFrame[0], stopFrame[1]);
    EXPECT_LT(stopFrame[1], stopFrame[2]);
    for (int r = 0; r < 3; ++r) {
        // At 1500 px/s, 25 px a frame, the reel stops in the frame its distance runs out.
        EXPECT_GE(stopFrame[r], static_cast<int>(distance[r] / 25.f)) << "reel " << r;
        EXPECT_LE(stopFrame[r], static_cast<int>(distance[r] / 25.f) + 1) << "reel " << r;
        // Reel r makes r + 1 whole turns of 1500 px and then less than one more to reach its
        // digit. The ranges 1500 to 3000, 3000 to 4500 and 4500 to 6000 do not overlap, which is
        // what guarantees the stop order whatever digits are drawn.
        EXPECT_GE(distance[r], 1500.f * (r + 1));
        EXPECT_LT(distance[r], 1500.f * (r + 1) + 1500.f);
    }
    EXPECT_EQ(shownFace(), 258);
}

TEST_F(HappyTest, ADigitAlreadyInTheCentreStillMakesTheWholeTurns) {
    Kobal_Sqlite::getInstance()->money = 5000;
    Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
    openScreen();
    // The face the reels already show.
    const int face = shownFace();
    RandomCreator::pushScriptedResults(drawsFor(face));
    screen->buttonCallBackSpin(nullptr, 2);
    // With the digit already in place the extra part is 0, so only the whole turns are left. A
    // reel with no distance at all would not appear to spin.
    EXPECT_FLOAT_EQ(screen->remainScrollDistance[0], 1500.f);
    EXPECT_FLOAT_EQ(screen->remainScrollDistance[1], 3000.f);
    EXPECT_FLOAT_EQ(screen->remainScrollDistance[2], 4500.f);
    // Every reel turns: the sprite of the centre cell changes while it runs.
    ke::Sprite* centre[3];
    for (int r = 0; r < 3; ++r) {
        centre[r] = screen->scrollLines[r][1]->sprite;
    }
    // Ten frames move a reel 250 px, more than one cell, so another sprite has to stand in the
    // centre by then.
    step(10);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NE(screen->scrollLines[r][1]->sprite, centre[r]) << "reel " << r;
    }
    // Ten frames have already run, so this brings the spin to 0.98 s. Reel 0 needs exactly 1 s for
    // its 1500 px and has about 30 px to go; the next advance takes it to 1.03 s, past its end.
    advance(0.98 - 10 / 60.0);
    EXPECT_GE(screen->remainScrollDistance[0], 0.f) << "reel 0 still turns just before 1 s";
    advance(0.05);
    EXPECT_LT(screen->remainScrollDistance[0], 0.f);
    EXPECT_GE(screen->remainScrollDistance[2], 0.f);
    ASSERT_TRUE(runUntilStopped());
    EXPECT_EQ(shownFace(), face);
}

TEST_F(HappyTest, LongFramesStillStopOnTheDrawnDigits) {
    Kobal_Sqlite::getInstance()->money = 100000;
    Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
    openScreen();
    // A frame of 0.25 s moves a reel 375 px, more than two cells.
    run.setFrameSeconds(0.25f);
    // The faces cover 000, which is a triple, as well as ordinary faces; 999 - 9 is 990.
    for (int face : {147, 0, 999 - 9, 382, 605}) {
        SCOPED_TRACE(face);
        const int before = Kobal_Sqlite::getInstance()->money;
        RandomCreator::pushScriptedResults(drawsFor(face));
        screen->buttonCallBackSpin(nullptr, 2);
        // winMoney goes back to 0 once the prize is paid, so it is read before the reels run.
        const int prize = screen->winMoney;
        // The longest spin takes less than 4 s, or 16 of these frames, so 40 is ample.
        for (int i = 0; i < 40 && screen->isSpinning(); ++i) {
            step();
        }
        ASSERT_FALSE(screen->isSpinning());
        EXPECT_EQ(shownFace(), face);
        EXPECT_EQ(stored().money, before - kCost + prize);
        for (int r = 0; r < 3; ++r) {
            for (const scroll_content_struct* cell : screen->scrollLines[r]) {
                // A long frame carries a reel past its target, so every sprite, not just the
                // centre one, has to be put exactly on its cell's resting place at the stop.
                EXPECT_EQ(cell->sprite->getPosition(), cell->stdPosition);
            }
        }
    }
}

// Many spins with their own draws: whatever comes, the reels show the drawn face and the wallet moves by
// exactly the prize of what they show, less the stake.
int seededDraw(void* context, int low, int high) {
    // The context is the generator's state and is moved on by each draw, so the same seed gives
    // the same series of spins.
    auto* state = static_cast<uint64_t*>(context);
    *state = *state * 6364136223846793005ull + 1442695040888963407ull;
    // Both ends are included: for 0 to 9 the remainder is taken by 10. The shift keeps the upper
    // 31 bits, because the low bits of such a generator repeat after short periods.
    return low + static_cast<int>((*state >> 33) % static_cast<uint64_t>(high - low + 1));
}

TEST_F(HappyTest, EverySpinPaysWhatTheReelsShow) {
    uint64_t state = 12345;
    // Installed before the screen is opened, so the start digits come from the seeded series too.
    RandomCreator::setThreadDrawSource(&seededDraw, &state);
    // Eighty stakes come to 44400, so no spin can be refused, even if hardly anything is won.
    Kobal_Sqlite::getInstance()->money = 2000000;
    Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
    openScreen();
    for (int spin = 0; spin < 80; ++spin) {
        const int before = Kobal_Sqlite::getInstance()->money;
        // Clearing the log ties the message looked for below to this spin, even if an earlier one
        // showed the same digits.
        log.clear();
        screen->buttonCallBackSpin(nullptr, 2);
        ASSERT_TRUE(runUntilStopped());
        step();
        int digits[3] = {screen->shownDigit(0), screen->shownDigit(1), screen->shownDigit(2)};
        // The prize is worked out again from the digits on the reels, not read from the screen. A
        // payment that matched the draw but not the picture would fail here.
        const int prize = HappySlotRules::prizeOf(digits);
        ASSERT_EQ(stored().money, before - kCost + prize) << "spin " << spin << " shows " << shownFace();
        char line[64];
        std::snprintf(line, sizeof line, "digits %d%d%d, prize %d", digits[0], digits[1], digits[2], prize);
        EXPECT_TRUE(log.contains(line)) << line;
    }
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
}

TEST_F(HappyTest, LeavingInMidPlayForfeitsOnlyThatPlaysPrize) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = 5000;
    record->isDailyBonusUsed = true;
    record->currentExp = 0;
    openScreen();
    RandomCreator::pushScriptedResults(drawsFor(777));
    tapSpin();
    // Half a second is less than the one second that even the first reel needs, so all three still
    // turn.
    step(30);
    ASSERT_TRUE(screen->isSpinning());
    const int stopsBefore = stopSounds();
    ke::Director::getInstance()->replaceScene(ke::Scene::create());
    // The replaced scene takes the screen with it, so the pointer is cleared before frames run on.
    screen = nullptr;
    // Longer than any spin lasts, so a payment or stop sound still pending from the old screen
    // would have come by now.
    advance(5.0);
    EXPECT_EQ(stored().money, 5000 - kCost) << "the stake stays taken, the prize is not paid";
    EXPECT_EQ(record->money, 5000 - kCost);
    EXPECT_EQ(stored().currentExp, HappySlotRules::kSpinExp) << "the experience stays earned";
    EXPECT_EQ(stopSounds(), stopsBefore);
    EXPECT_GE(audio->count("stopMusic"), 1);
    EXPECT_EQ(log.countExact("HappySlotLayer: left in mid-spin, the prize of 7777 is forfeit"), 1)
        << log.dump();
}

TEST_F(HappyTest, LeavingAtRestForfeitsNothing) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = 5000;
    record->isDailyBonusUsed = true;
    openScreen();
    RandomCreator::pushScriptedResults(drawsFor(321));
    tapSpin();
    ASSERT_TRUE(runUntilStopped());
    ke::Director::getInstance()->replaceScene(ke::Scene::create());
    screen = nullptr;
    advance(1.0);
    // The finished spin is already settled: 5000 - 555 + 321 = 4766, and leaving changes nothing.
    EXPECT_EQ(stored().money, 5000 - kCost + 321);
    EXPECT_EQ(log.count("is forfeit"), 0) << log.dump();
}

TEST_F(HappyTest, TheInfoButtonOpensTheRulesPage) {
    openScreen();
    ke::Node* info = node("button_info");
    ASSERT_NE(info, nullptr);
    const ke::Size& size = info->getContentSize();
    // Taps are given in world coordinates, so the button's middle is converted from its own space
    // first.
    run.tap(info->convertToWorldSpace(ke::Vec2(size.width / 2.f, size.height / 2.f)));
    step();
    int hints = 0;
    for (ke::Node* child : screen->getChildren()) {
        if (dynamic_cast<HintLayer*>(child)) {
            ++hints;
            EXPECT_EQ(child->getLocalZOrder(), 5);
            EXPECT_EQ(static_cast<HintLayer*>(child)->game, GAME_HAPPYSLOT);
        }
    }
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    // The page takes the touches: a tap on the spin button spins nothing while it is open.
    tapSpin();
    // The press goes through a real tap, not a direct call of the button's callback, because only
    // a tap can be held back by the page on top.
    EXPECT_FALSE(screen->isSpinning());
}

TEST_F(HappyTest, TheTimedBonusCountsDownEverySecond) {
    Kobal_Sqlite::getInstance()->bonusRemainTime = 10;
    openScreen();
    advance(3.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 7);
    // Only 7 seconds are left, so ten more would give -3 if the countdown did not end at 0.
    advance(10.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->bonusRemainTime, 0) << "it stops at 0";
}

TEST_F(HappyTest, TheCaptionsFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language);
        // Set again for each language, since with the free spin used both hints would be hidden
        // and the loop below would fail on "hint".
        Kobal_Sqlite::getInstance()->isDailyBonusUsed = false;
        openScreen(language);
        const bool ch = language == LOCALIZATION_CH;
        for (const char* base : {"title", "text_spin", "hint", "rule"}) {
            SCOPED_TRACE(base);
            ASSERT_NE(node(std::string(base) + "_ch"), nullptr);
            EXPECT_EQ(node(std::string(base) + "_ch")->isVisible(), ch);
            EXPECT_EQ(node(std::string(base) + "_en")->isVisible(), !ch);
        }
        const std::string hint = static_cast<ke::Label*>(node(ch ? "hint_ch" : "hint_en"))->getString();
        EXPECT_EQ(hint, ch ? "每天第一次旋转免费！" : "The first spin of each day is FREE!");
        if (ch) {
            // The Chinese title fades in over its first second.
            EXPECT_LT(node("title_ch")->getOpacity(), 255);
            // Together with the frame already run this is well past the end of the fade, so the
            // title has to be fully opaque.
            advance(3.1);
            EXPECT_EQ(node("title_ch")->getOpacity(), 255);
        }
        screen->removeFromParent();
        step();
    }
}

} // namespace
