// CatRules: the rules of the three-cats scratch card that need no screen.
//
// A card is nine cells, indexed [column][row] (column 0 the left, row 0 the top); the cell in column c and
// row r shows the head "head_%d" with the number 3r + c. Its outcome is fixed when it is dealt:
//
//   1. dealPrize(bet): one draw in 50000 is the jackpot (888000 coins whatever the bet); otherwise a draw
//      of 0 ... 99 picks a rate band (cat_rate_list) and a rate of k / 10 within it, or a losing card with a
//      made-up prize figure of 60 % of the bet ... 888 thousand for the prize label;
//   2. layOutCard(win): where the three lucky cats sit (a winning card: a row, a column or a diagonal; a
//      losing card: three cells that form no line) and which plain head each other cell shows.
//
// Both draw through RandomCreator in the order the screen has always drawn, so scripted draws in tests
// and seeded draws in the odds tool reproduce a screen's card exactly.
#pragma once

#include <string>

// One band of the rate draw: r in rLow ... rHigh (of 0 ... 99) gives a rate of k / 10, k drawn from
// kLow ... kHigh. No band covers a losing card's r.
struct cat_rate_band {
    int rLow, rHigh;
    int kLow, kHigh;
};
inline constexpr cat_rate_band cat_rate_list[3] = {
    {0, 0, 90, 100}, // 9.0 ... 10.0, 1 %
    {1, 3, 50, 60},  // 5.0 ... 6.0, 3 %
    {4, 34, 10, 30}, // 1.0 ... 3.0, 31 %
};

// The lucky cat and the eight plain heads a plain cell draws from.
inline constexpr const char* cat_lucky_head = "image/cats/catshead/cathead_6.png";
inline constexpr const char* cat_plain_heads[8] = {
    "image/cats/catshead/cathead_1.png", "image/cats/catshead/cathead_2.png",
    "image/cats/catshead/cathead_3.png", "image/cats/catshead/cathead_4.png",
    "image/cats/catshead/cathead_5.png", "image/cats/catshead/cathead_7.png",
    "image/cats/catshead/cathead_8.png", "image/cats/catshead/cathead_9.png",
};

// A cell's giftType.
enum { CAT_GIFT_LUCKY = 0, CAT_GIFT_PLAIN = 2 };

// What a settled card sets off.
enum class CatCelebration {
    None,    // a losing card
    Sound,   // rates 1.0 ... 3.0: the win sound
    BigWin,  // rates 5.0 ... 6.0: the big-win pop-up, no news
    MegaWin, // rates of 9.0 and more (the jackpot too): the pop-up and a news message
};

// The prize side of a dealt card.
struct CatPrize {
    bool win = false;
    float winRate = 0.f; // prize / bet; 0 for a losing card
    int winMoney = 0;    // coins the card pays
    int showPrize = 0;   // the figure the prize label shows once the card is settled
    bool jackpot = false;
};

// The layout side: giftType and head image of every cell, [column][row].
struct CatLayout {
    int giftType[3][3] = {};
    const char* image[3][3] = {};
};

class CatRules {
public:
    static constexpr int kBetStep = 100;
    static constexpr int kBetMin = 100;
    static constexpr int kBetMax = 1000;
    static constexpr int kJackpot = 888000;
    static constexpr int kJackpotChance = 50000; // one card in this many
    static constexpr int kRateDraws = 100;       // r is drawn from 0 ... kRateDraws - 1
    static constexpr int kLosingPrizeHigh = 888; // a losing card's figure tops out at 888 thousand
    static constexpr int kThousandsAbove = 9999; // labels switch to "%d k" above this

    // The eight lines of the grid: three rows, three columns, two diagonals; each as (column, row) pairs.
    struct Cell {
        int column, row;
    };
    static constexpr Cell kLines[8][3] = {
        {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 2}, {1, 2}, {2, 2}}, // rows
        {{0, 0}, {0, 1}, {0, 2}}, {{1, 0}, {1, 1}, {1, 2}}, {{2, 0}, {2, 1}, {2, 2}}, // columns
        {{0, 0}, {1, 1}, {2, 2}}, {{2, 0}, {1, 1}, {0, 2}},                           // diagonals
    };

    // Draws the card's prize for a bet (kBetMin ... kBetMax in steps of kBetStep).
    static CatPrize dealPrize(int moneyBet);
    // Draws where the lucky cats sit and the plain heads.
    static CatLayout layOutCard(bool win);

    // Coins a winning card of rate k / 10 pays on a bet: bet x k / 10, counted in whole coins (bets are
    // hundreds, so this is exact; a single-precision product would lose a coin on 2.1 x 100 and the like).
    static int winMoneyFor(int moneyBet, int rateTenths);
    // The lowest figure of a losing card's prize label, in thousands: 60 % of the bet, cut to a whole.
    static int losingPrizeLow(int moneyBet);
    // What settling a card of this prize sets off.
    static CatCelebration celebrationFor(const CatPrize& prize);
    // The lucky cells of a layout that lie on one of the eight lines; true when three of them do.
    static bool hasLuckyLine(const CatLayout& layout);
    static int luckyCount(const CatLayout& layout);

    // A label's text: "%d", or "%d k" with value / 1000 (cut, not rounded) when value is above 9999.
    static std::string labelText(int value);

    CatRules() = delete;
};
