// The wheel's rules without a screen: the target draw, the prizes, the celebration thresholds, the angle
// to the pointer and the disc's motion frame by frame.
#include "LuckySpinRules.h"
#include "RandomCreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class LuckySpinRulesTest : public ::testing::Test {
protected:
    void SetUp() override { RandomCreator::clearScriptedResults(); }
    void TearDown() override { RandomCreator::clearScriptedResults(); }
};

// The target draw: r = 0 ... 99, then for r of 25 and above the pick among the sectors 1, 3, 5, 7.
TEST_F(LuckySpinRulesTest, TheTargetDrawMapsEveryBandToItsSector) {
    struct Case {
        std::vector<int> draws;
        int sector;
        size_t drawsUsed;
    };
    const Case cases[] = {
        {{0, 3}, 4, 1},  {{1, 3}, 0, 1},  {{2, 3}, 6, 1},  {{3, 3}, 2, 1},  {{24, 3}, 2, 1},
        {{25, 0}, 1, 2}, {{25, 1}, 3, 2}, {{60, 2}, 5, 2}, {{99, 3}, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.draws));
        RandomCreator::clearScriptedResults();
        RandomCreator::pushScriptedResults(c.draws);
        EXPECT_EQ(LuckySpinRules::drawBingoIndex(), c.sector);
        EXPECT_EQ(RandomCreator::scriptedResultsLeft(), c.draws.size() - c.drawsUsed)
            << "the pick is drawn only for the small sectors";
    }
}

TEST_F(LuckySpinRulesTest, EveryDrawValueHasTheChancesOfTheTable) {
    int count[8] = {};
    for (int r = 0; r < 100; ++r) {
        for (int pick = 0; pick < 4; ++pick) {
            ++count[LuckySpinRules::bingoIndexFor(r, pick)];
        }
    }
    // Out of 400 equally likely (r, pick): x10 1 %, each x5 1 %, x2 22 %, each small sector 18.75 %.
    const int want[8] = {4, 75, 88, 75, 4, 75, 4, 75};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(count[k], want[k]) << "sector " << k;
    }
}

// Prizes are the multiplier times the bet, cut to whole coins, at every bet the screen offers.
TEST_F(LuckySpinRulesTest, PrizesAreTheMultiplierTimesTheBetTruncated) {
    const int at100[8] = {500, 10, 200, 50, 1000, 10, 500, 50};
    for (int bet = LuckySpinRules::kBetMin; bet <= LuckySpinRules::kBetMax; bet += LuckySpinRules::kBetStep) {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(LuckySpinRules::sectorPrize(k, bet), at100[k] * bet / 100)
                << "sector " << k << " bet " << bet;
        }
    }
    // Truncated toward zero, not rounded.
    EXPECT_EQ(LuckySpinRules::sectorPrize(3, 151), 75);
    EXPECT_EQ(LuckySpinRules::sectorPrize(1, 19), 1);
    EXPECT_EQ(LuckySpinRules::sectorPrize(1, 9), 0);
    EXPECT_EQ(LuckySpinRules::sectorPrize(8, 100), 0) << "no sector 8";
    EXPECT_EQ(LuckySpinRules::sectorPrize(-1, 100), 0);
}

TEST_F(LuckySpinRulesTest, CelebrationsFollowTheMultiplier) {
    struct Case {
        int sector;
        bool bigWin, mega, luckySound;
    };
    const Case cases[] = {
        {0, true, false, true}, {1, false, false, false}, {2, false, false, true}, {3, false, false, false},
        {4, true, true, true},  {5, false, false, false}, {6, true, false, true},  {7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        EXPECT_EQ(LuckySpinRules::opensBigWin(c.sector), c.bigWin);
        EXPECT_EQ(LuckySpinRules::isMegaWin(c.sector), c.mega);
        EXPECT_EQ(LuckySpinRules::playsLuckyWin(c.sector), c.luckySound);
    }
}

// The clockwise turn that brings a point straight above the centre, in each quarter and on the axes.
TEST_F(LuckySpinRulesTest, TheAngleToTheTopIsTheClockwiseTurnInEveryQuarter) {
    const ke::Vec2 c(320.f, 568.f);
    struct Case {
        float clockFromTop; // where the point stands, degrees clockwise from straight above
        float turn;
    };
    const Case cases[] = {
        {0.f, 360.f},   {30.f, 330.f}, {90.f, 270.f}, {135.f, 225.f}, {180.f, 180.f},
        {225.f, 135.f}, {270.f, 90.f}, {300.f, 60.f}, {359.f, 1.f},   {1.f, 359.f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clockFromTop);
        const float a = k.clockFromTop * 3.14159265f / 180.f;
        const ke::Vec2 p(c.x + 200.f * std::sin(a), c.y + 200.f * std::cos(a));
        EXPECT_NEAR(LuckySpinRules::angleToTop(p, c), k.turn, 0.01f);
    }
    EXPECT_EQ(LuckySpinRules::angleToTop(c, c), 360.f) << "the centre itself";
}

TEST_F(LuckySpinRulesTest, TheAimingOffsetIsAddedOrTakenBySide) {
    RandomCreator::pushScriptedResults({19, 1, 19, 0, 0, 1, 7, 0});
    EXPECT_EQ(LuckySpinRules::drawAimOffset(), -19.f);
    EXPECT_EQ(LuckySpinRules::drawAimOffset(), 19.f);
    EXPECT_EQ(LuckySpinRules::drawAimOffset(), 0.f);
    EXPECT_EQ(LuckySpinRules::drawAimOffset(), 7.f);
    EXPECT_EQ(LuckySpinRules::spinAngle(90.f, -7.f), 1883.f);
}

// The disc, stepped frame by frame at 60 frames a second, covers exactly the whole angle and stops in
// the time an even deceleration from 1000 degrees a second takes.
TEST_F(LuckySpinRulesTest, TheMotionCoversExactlyTheAngleAndStopsOnTime) {
    for (float angle : {1781.f, 1800.f, 1950.5f, 2179.f}) {
        SCOPED_TRACE(angle);
        float remain = angle;
        float speed = LuckySpinRules::kStartSpeed;
        const float accel = LuckySpinRules::acceleration(speed, angle);
        float turned = 0.f;
        int frames = 0;
        while (remain > 0.f && frames < 1000) {
            const float step = LuckySpinRules::stepAngle(remain, speed, accel, 1.f / 60.f);
            ASSERT_GE(step, 0.f) << "the disc never turns back";
            turned += step;
            remain -= step;
            speed += accel / 60.f;
            ++frames;
        }
        EXPECT_EQ(remain, 0.f);
        EXPECT_NEAR(turned, angle, 0.05f);
        // The last few hundredths of a second are the one short step below half a degree.
        EXPECT_NEAR(frames / 60.f, 2.f * angle / 1000.f, 5.f / 60.f);
        EXPECT_LE(frames / 60.f, 2.f * angle / 1000.f);
    }
}

// A long frame near the end (a stall of the game) would carry the disc past its rest point, where the
// exact formula turns it back for ever; the frame covers what is left instead.
TEST_F(LuckySpinRulesTest, ALongFrameNearTheEndStopsTheDiscWhereItRests) {
    const float angle = 2000.f;
    const float accel = LuckySpinRules::acceleration(LuckySpinRules::kStartSpeed, angle);
    // 3.9 s into a 4 s spin: 5 degrees left at 50 degrees a second; the next frame lasts 0.25 s.
    const float remain = 5.f;
    const float speed = 50.f;
    EXPECT_EQ(LuckySpinRules::stepAngle(remain, speed, accel, 0.25f), remain);
    // A normal frame there still moves by the exact distance.
    EXPECT_NEAR(LuckySpinRules::stepAngle(remain, speed, accel, 1.f / 60.f), speed / 60.f + accel / 7200.f,
                1e-4f);
    // Below half a degree the rest is covered at once.
    EXPECT_EQ(LuckySpinRules::stepAngle(0.4f, 20.f, accel, 1.f / 60.f), 0.4f);
}

} // namespace
