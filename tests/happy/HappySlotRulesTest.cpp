// The happy slot's rules without a screen: the prize of a face, the equal-digit rule of the drawn
// numbers, the draw's three rows, what a prize sets off, the reels' stop distances, and the exact table of
// faces the draw can show.
#include "HappySlotRules.h"
#include "RandomCreator.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

int faceOf(const int (&digits)[3]) {
    return digits[0] * 100 + digits[1] * 10 + digits[2];
}

TEST(HappySlotRules, APrizeIsTheNumberShownAndTriplesPayTheirSpecialPrize) {
    struct Case {
        int digits[3];
        int prize;
    };
    const Case cases[] = {
        // Three equal digits: 000 pays 5000, the others their digit times 1111.
        {{0, 0, 0}, 5000},
        {{1, 1, 1}, 1111},
        {{7, 7, 7}, 7777},
        {{9, 9, 9}, 9999},
        // Anything else: the digits as a number, hundreds on reel 0.
        {{0, 0, 1}, 1},
        {{5, 5, 6}, 556},
        {{1, 2, 3}, 123},
        {{3, 2, 1}, 321},
        {{9, 9, 0}, 990},
        {{0, 7, 7}, 77},
        {{7, 7, 0}, 770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(faceOf(c.digits));
        EXPECT_EQ(HappySlotRules::prizeOf(c.digits), c.prize);
    }
}

TEST(HappySlotRules, ADrawnNumberOfThreeEqualDigitsShowsItsOnesRaisedByOne) {
    const std::map<int, int> shows = {
        {444, 445}, {999, 990}, {0, 1}, {555, 556}, {111, 112}, {556, 556}, {998, 998}, {7, 7}, {100, 100},
    };
    for (const auto& [drawn, face] : shows) {
        SCOPED_TRACE(drawn);
        int digits[3];
        HappySlotRules::digitsOfNumber(drawn, digits);
        EXPECT_EQ(faceOf(digits), face);
    }
}

TEST(HappySlotRules, TheDrawTakesItsRowFromTheFirstNumber) {
    struct Case {
        std::vector<int> draws; // the results the random numbers give, in order
        int face;
    };
    const Case cases[] = {
        {{0, 0}, 0},                        // a triple from the first row, face 000
        {{1, 7}, 777},                      // the row's last value
        {{2, 556}, 556},                    // the high band from its first value
        {{28, 999}, 990}, {{28, 777}, 778}, // a triple drawn as a number is broken
        {{29, 555}, 556},                   // the low band from its first value
        {{99, 0}, 1},     {{50, 444}, 445}, {{70, 123}, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        RandomCreator::clearScriptedResults();
        RandomCreator::pushScriptedResults(c.draws);
        int digits[3];
        HappySlotRules::drawDigits(digits);
        EXPECT_EQ(faceOf(digits), c.face);
        EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u) << "one draw for the row, one for the number";
    }
    RandomCreator::clearScriptedResults();
}

TEST(HappySlotRules, APrizeSetsOffTheLampThenTheBigWinThenTheMegaWin) {
    using C = HappySlotRules::Celebration;
    const std::map<int, C> thresholds = {
        {1, C::None},     {555, C::None},     {556, C::Lamp},     {655, C::Lamp},     {656, C::BigWin},
        {999, C::BigWin}, {1000, C::MegaWin}, {1111, C::MegaWin}, {5000, C::MegaWin}, {9999, C::MegaWin},
    };
    for (const auto& [prize, celebration] : thresholds) {
        SCOPED_TRACE(prize);
        EXPECT_EQ(HappySlotRules::celebrationOf(prize), celebration);
    }
}

TEST(HappySlotRules, AReelTravelsToItsDigitPlusItsWholeTurns) {
    struct Case {
        int reel;
        int cell; // the cell that holds the drawn digit's sprite
        float distance;
    };
    const Case cases[] = {
        // Already in the centre (cell 1): the whole turns alone.
        {0, 1, 1500.f},
        {1, 1, 3000.f},
        {2, 1, 4500.f},
        // One pitch per cell above the centre; cell 0 is the furthest, nine pitches round.
        {0, 2, 1650.f},
        {0, 9, 2700.f},
        {0, 0, 2850.f},
        {2, 0, 5850.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reel " << c.reel << " cell " << c.cell);
        EXPECT_FLOAT_EQ(HappySlotRules::stopDistance(c.reel, c.cell), c.distance);
    }
}

TEST(HappySlotRules, TheTableOfFacesHoldsEveryFaceOnceWithItsExactChance) {
    const std::vector<HappySlotRules::Outcome> table = HappySlotRules::outcomes();
    double total = 0;
    std::map<int, double> chance;
    for (const HappySlotRules::Outcome& o : table) {
        const int face = faceOf(o.digits);
        EXPECT_EQ(chance.count(face), 0u) << face << " twice";
        chance[face] = o.chance;
        EXPECT_EQ(o.prize, HappySlotRules::prizeOf(o.digits));
        total += o.chance;
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    const double low = 0.71 / 556, high = 0.27 / 444;
    EXPECT_NEAR(chance[777], 0.002, 1e-15);
    EXPECT_NEAR(chance[0], 0.002, 1e-15);
    EXPECT_NEAR(chance[1], 2 * low, 1e-15) << "drawn as 000 or 001";
    EXPECT_NEAR(chance[445], 2 * low, 1e-15) << "drawn as 444 or 445";
    EXPECT_NEAR(chance[556], low + high, 1e-15) << "555 from the low band, 556 from the high one";
    EXPECT_NEAR(chance[990], 2 * high, 1e-15) << "drawn as 990 or 999";
    EXPECT_NEAR(chance[123], low, 1e-15);
    EXPECT_NEAR(chance[700], high, 1e-15);
    // A drawn 555 shows 556: three equal digits come from the first row alone.
    EXPECT_NEAR(chance[555], 0.002, 1e-15);
    EXPECT_NEAR(chance[444], 0.002, 1e-15);
    EXPECT_NEAR(chance[112], 2 * low, 1e-15) << "drawn as 111 or 112";
}

// A model of the draws that always gives the same results: the table follows it.
TEST(HappySlotRules, TheTableFollowsTheChancesOfTheDraws) {
    struct Fixed : HappySlotRules::DrawChances {
        int row;
        std::vector<double> ofRange(int n) const override {
            std::vector<double> c(static_cast<std::size_t>(n), 0.0);
            c.at(static_cast<std::size_t>(n == 100 ? row : n - 1)) = 1.0; // the row, then the top of a range
            return c;
        }
        std::vector<double> ofRange(int low, int high) const override { return ofRange(high - low + 1); }
    };
    struct Case {
        int row;
        int face; // the only face shown
    };
    // A triple of nines; 999 drawn in the high band shows 990; 555 drawn in the low band shows 556.
    for (const Case c : {Case{0, 999}, Case{28, 990}, Case{99, 556}}) {
        SCOPED_TRACE(c.row);
        Fixed fixed;
        fixed.row = c.row;
        for (const HappySlotRules::Outcome& o : HappySlotRules::outcomes(fixed)) {
            EXPECT_DOUBLE_EQ(o.chance, faceOf(o.digits) == c.face ? 1.0 : 0.0) << faceOf(o.digits);
        }
    }
}

} // namespace
