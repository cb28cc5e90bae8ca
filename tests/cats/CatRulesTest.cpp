// The three-cats card's rules without a screen: the prize draw (jackpot, rate bands, losing figures), the
// coins a rate pays, the labels' thousands, and where the lucky cats sit on winning and losing cards.
#include "CatRules.h"
#include "CatDraws.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using kt::DrawRecorder;

class CatRulesTest : public ::testing::Test {
protected:
    void TearDown() override { RandomCreator::setThreadDrawSource(nullptr, nullptr); }
    void record(DrawRecorder& r) { RandomCreator::setThreadDrawSource(&DrawRecorder::draw, &r); }
};

TEST_F(CatRulesTest, TheRateBandsAndWhatEachSetsOff) {
    struct Case {
        int r, k;             // the band draw and the rate draw (tenths)
        int kLow, kHigh;      // the range the rate is drawn from
        float rate;           // the card's rate
        CatCelebration shows; // what settling it sets off
    };
    const Case cases[] = {
        // 1 %: 9.0 ... 10.0, a mega win
        {0, 90, 90, 100, 9.0f, CatCelebration::MegaWin},
        {0, 100, 90, 100, 10.0f, CatCelebration::MegaWin},
        // 3 %: 5.0 ... 6.0, a big win
        {1, 50, 50, 60, 5.0f, CatCelebration::BigWin},
        {3, 60, 50, 60, 6.0f, CatCelebration::BigWin},
        {2, 55, 50, 60, 5.5f, CatCelebration::BigWin},
        // 31 %: 1.0 ... 3.0, the win sound
        {4, 10, 10, 30, 1.0f, CatCelebration::Sound},
        {34, 30, 10, 30, 3.0f, CatCelebration::Sound},
        {20, 21, 10, 30, 2.1f, CatCelebration::Sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("r " + std::to_string(c.r) + " k " + std::to_string(c.k));
        DrawRecorder draws{{1, c.r, c.k}};
        record(draws);
        const CatPrize prize = CatRules::dealPrize(100);
        EXPECT_TRUE(prize.win);
        EXPECT_FALSE(prize.jackpot);
        EXPECT_FLOAT_EQ(prize.winRate, c.rate);
        EXPECT_EQ(prize.winMoney, c.k * 10);
        EXPECT_EQ(prize.showPrize, prize.winMoney);
        EXPECT_EQ(CatRules::celebrationFor(prize), c.shows);
        ASSERT_EQ(draws.asked.size(), 3u);
        EXPECT_EQ(draws.asked[0], std::make_pair(0, 49999)) << "the jackpot draw";
        EXPECT_EQ(draws.asked[1], std::make_pair(0, 99)) << "the band draw";
        EXPECT_EQ(draws.asked[2], std::make_pair(c.kLow, c.kHigh)) << "the rate draw";
    }
    // Every r of 0 ... 34 wins, every r of 35 ... 99 loses: the bands leave no gap and overlap nowhere.
    for (int r = 0; r < CatRules::kRateDraws; ++r) {
        int bands = 0;
        for (const cat_rate_band& band : cat_rate_list) {
            bands += r >= band.rLow && r <= band.rHigh ? 1 : 0;
        }
        EXPECT_EQ(bands, r <= 34 ? 1 : 0) << r;
    }
}

TEST_F(CatRulesTest, NoRateFallsBetweenTheBands) {
    // The celebration changes only at the bands' edges.
    for (int k = 10; k <= 100; ++k) {
        CatPrize prize;
        prize.win = true;
        prize.winRate = static_cast<float>(k) / 10.0f;
        prize.winMoney = k * 10;
        const CatCelebration shows = CatRules::celebrationFor(prize);
        if (k <= 30) {
            EXPECT_EQ(shows, CatCelebration::Sound) << k;
        } else if (k >= 50 && k <= 60) {
            EXPECT_EQ(shows, CatCelebration::BigWin) << k;
        } else if (k >= 90) {
            EXPECT_EQ(shows, CatCelebration::MegaWin) << k;
        }
    }
    for (const cat_rate_band& band : cat_rate_list) {
        EXPECT_TRUE((band.kLow >= 10 && band.kHigh <= 30) || (band.kLow >= 50 && band.kHigh <= 60) ||
                    band.kLow >= 90);
    }
    EXPECT_EQ(CatRules::celebrationFor(CatPrize{}), CatCelebration::None);
}

TEST_F(CatRulesTest, TheJackpotPays888000WhateverTheBet) {
    for (int bet = CatRules::kBetMin; bet <= CatRules::kBetMax; bet += CatRules::kBetStep) {
        SCOPED_TRACE(bet);
        DrawRecorder draws{{0}};
        record(draws);
        const CatPrize prize = CatRules::dealPrize(bet);
        EXPECT_EQ(draws.asked.size(), 1u) << "nothing more is drawn for the prize";
        EXPECT_TRUE(prize.win);
        EXPECT_TRUE(prize.jackpot);
        EXPECT_EQ(prize.winMoney, 888000);
        EXPECT_EQ(prize.showPrize, 888000);
        EXPECT_FLOAT_EQ(prize.winRate, static_cast<float>(888000 / bet));
        EXPECT_EQ(CatRules::celebrationFor(prize), CatCelebration::MegaWin);
        EXPECT_EQ(CatRules::labelText(prize.showPrize), "888 k");
    }
}

TEST_F(CatRulesTest, ALosingCardShowsAFigureFrom60PercentOfTheBetTo888Thousand) {
    struct Case {
        int bet;
        int low; // in thousands
    };
    const Case cases[] = {{100, 60}, {300, 180}, {500, 300}, {700, 420}, {1000, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bet);
        for (int figure : {c.low, 888}) {
            DrawRecorder draws{{1, 35, figure}};
            record(draws);
            const CatPrize prize = CatRules::dealPrize(c.bet);
            EXPECT_FALSE(prize.win);
            EXPECT_EQ(prize.winMoney, 0);
            EXPECT_EQ(prize.winRate, 0.f);
            EXPECT_EQ(prize.showPrize, figure * 1000);
            ASSERT_EQ(draws.asked.size(), 3u);
            EXPECT_EQ(draws.asked[2], std::make_pair(c.low, 888));
        }
    }
    DrawRecorder draws{{1, 99, 60}};
    record(draws);
    const CatPrize lowest = CatRules::dealPrize(100);
    EXPECT_EQ(CatRules::labelText(lowest.showPrize), "60 k");
}

TEST_F(CatRulesTest, ARatePaysTheBetTimesItsTenthsToTheCoin) {
    // Bets are hundreds, so every prize is a whole number of coins: 2.1 x 100 is 210, not 209.
    for (int bet = CatRules::kBetMin; bet <= CatRules::kBetMax; bet += CatRules::kBetStep) {
        for (const cat_rate_band& band : cat_rate_list) {
            for (int k = band.kLow; k <= band.kHigh; ++k) {
                ASSERT_EQ(CatRules::winMoneyFor(bet, k) * 10, bet * k) << bet << " x " << k;
            }
        }
    }
    EXPECT_EQ(CatRules::winMoneyFor(100, 21), 210);
    EXPECT_EQ(CatRules::winMoneyFor(700, 13), 910);
    EXPECT_EQ(CatRules::winMoneyFor(1000, 100), 10000);
}

TEST_F(CatRulesTest, LabelsCutThousandsAbove9999) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},        {100, "100"},    {9999, "9999"},    {10000, "10 k"},   {10999, "10 k"},
        {99999, "99 k"}, {60000, "60 k"}, {888000, "888 k"}, {887999, "887 k"}, {1000000, "1000 k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatRules::labelText(c.first), c.second) << c.first;
    }
}

TEST_F(CatRulesTest, AWinningCardPutsItsCatsOnTheDrawnLine) {
    struct Case {
        int d, e;
        int line; // index in CatRules::kLines
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, // rows
        {1, 0, 3}, {1, 1, 4}, {1, 2, 5}, // columns
        {2, 0, 6}, {2, 1, 7},            // the main diagonal (heads 0, 4, 8), the other (2, 4, 6)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("d " + std::to_string(c.d) + " e " + std::to_string(c.e));
        // The six plain heads take images 0, 1, 2, ... of the list, column by column.
        DrawRecorder draws{{c.d, c.e, 0, 1, 2, 3, 4, 5}};
        record(draws);
        const CatLayout layout = CatRules::layOutCard(true);
        EXPECT_EQ(draws.asked[1].second, c.d == 2 ? 1 : 2) << "two diagonals, three rows or columns";
        std::set<std::pair<int, int>> lucky;
        for (const CatRules::Cell& cell : CatRules::kLines[c.line]) {
            lucky.insert({cell.column, cell.row});
        }
        int plain = 0;
        for (int col = 0; col < 3; ++col) {
            for (int row = 0; row < 3; ++row) {
                const bool isLucky = lucky.count({col, row}) == 1;
                EXPECT_EQ(layout.giftType[col][row], isLucky ? CAT_GIFT_LUCKY : CAT_GIFT_PLAIN) << col << row;
                if (isLucky) {
                    EXPECT_STREQ(layout.image[col][row], cat_lucky_head);
                } else {
                    EXPECT_STREQ(layout.image[col][row], cat_plain_heads[plain++]);
                }
            }
        }
        EXPECT_EQ(draws.asked.size(), 8u) << "two for the line, one per plain head";
        EXPECT_TRUE(CatRules::hasLuckyLine(layout));
        EXPECT_EQ(CatRules::luckyCount(layout), 3);
    }
}

TEST_F(CatRulesTest, PlainHeadsNeverShowTheLuckyCat) {
    std::set<std::string> plain(std::begin(cat_plain_heads), std::end(cat_plain_heads));
    EXPECT_EQ(plain.size(), 8u);
    EXPECT_EQ(plain.count(cat_lucky_head), 0u);
}

TEST_F(CatRulesTest, EveryLosingDealHidesThreeCatsOffEveryLine) {
    // All 9 x 8 x 7 ways of drawing A, B and C.
    int moved = 0;
    for (int a = 0; a < 9; ++a) {
        for (int b = 0; b < 8; ++b) {
            for (int c = 0; c < 7; ++c) {
                DrawRecorder draws{{a, b, c}};
                record(draws);
                const CatLayout layout = CatRules::layOutCard(false);
                ASSERT_EQ(CatRules::luckyCount(layout), 3) << a << b << c;
                ASSERT_FALSE(CatRules::hasLuckyLine(layout)) << a << b << c;
                ASSERT_EQ(draws.asked.size(), 9u) << "A, B, C and six plain heads";
                EXPECT_EQ(draws.asked[0].second, 8);
                EXPECT_EQ(draws.asked[1].second, 7);
                EXPECT_EQ(draws.asked[2].second, 6);
                // C as drawn: the seventh ... entry of what is left after A and B.
                std::vector<std::pair<int, int>> left;
                for (int col = 0; col < 3; ++col) {
                    for (int row = 0; row < 3; ++row) {
                        left.push_back({col, row});
                    }
                }
                left.erase(left.begin() + a);
                left.erase(left.begin() + b);
                const std::pair<int, int> drawnC = left[static_cast<size_t>(c)];
                moved += layout.giftType[drawnC.first][drawnC.second] == CAT_GIFT_LUCKY ? 0 : 1;
            }
        }
    }
    // Three cells on one of the 8 lines: 8 lines x 3! orders of drawing them.
    EXPECT_EQ(moved, 8 * 6);
}

TEST_F(CatRulesTest, TheThirdCatStepsOffTheLineAsTheRulesSay) {
    // Draw indices of A, B, C and where the third cat ends up.
    struct Case {
        const char* what;
        int a, b, c;
        int column, row;
    };
    const Case cases[] = {
        // column 1: (1,0), (1,1), then (1,2) -> one column left, (0,2)
        {"a column: one to the left", 3, 3, 3, 0, 2},
        // column 0: (0,0), (0,1), (0,2) -> one to the right, (1,2)
        {"column 0: one to the right", 0, 0, 0, 1, 2},
        // row 0: (0,0), (1,0), then (2,0) -> row + 1, (2,1)
        {"row 0: one row down", 0, 2, 4, 2, 1},
        // row 2: (0,2), (1,2), then (2,2) -> row - 1, (2,1)
        {"row 2: one row up", 2, 4, 6, 2, 1},
        // the main diagonal: (0,0), (1,1), then (2,2) -> one column left, (1,2)
        {"the main diagonal", 0, 3, 6, 1, 2},
        // the main diagonal with C at (0,0): one column right, (1,0)
        {"the main diagonal, C in column 0", 4, 7, 0, 1, 0},
        // the other diagonal: (2,0), (1,1), then (0,2) -> row - 1, (0,1)
        {"the other diagonal", 6, 4, 2, 0, 1},
        // the other diagonal with C at (2,0): row + 1, (2,1)
        {"the other diagonal, C in row 0", 2, 3, 4, 2, 1},
        // no line: C stays where it was drawn, (2,2)
        {"no line", 0, 0, 6, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawRecorder draws{{c.a, c.b, c.c}};
        record(draws);
        const CatLayout layout = CatRules::layOutCard(false);
        EXPECT_EQ(layout.giftType[c.column][c.row], CAT_GIFT_LUCKY);
        EXPECT_EQ(CatRules::luckyCount(layout), 3);
        EXPECT_FALSE(CatRules::hasLuckyLine(layout));
    }
}

} // namespace
