/*
 * Turns draws from the shared random source into a scratch card and answers questions about the
 * result. The win flag of the prize dealt first decides how the layout is drawn, so prize and
 * layout agree only if the caller passes that flag on. The number and order of draws are part of
 * the behaviour: adding, dropping or moving one shifts the cards that follow in a seeded run. The
 * payout, celebration, line and label functions draw nothing and keep no state.
 */
#include "CatRules.h"

#include "RandomCreator.h"

#include <cstdio>
#include <vector>

namespace {

int draw(int n) {
    return RandomCreator::getInstance()->getRandomByRange(n);
}

int draw(int low, int high) {
    return RandomCreator::getInstance()->getRandomByRange(low, high);
}

// Every plain cell of the layout takes a head of its own, column by column, rows in order.
void drawPlainHeads(CatLayout& layout) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (layout.giftType[c][r] == CAT_GIFT_LUCKY) {
                layout.image[c][r] = cat_lucky_head;
            } else {
                // Lucky cells use up no draw, so a card with three of them draws six heads. The 8
                // must match the length of cat_plain_heads.
                layout.image[c][r] = cat_plain_heads[draw(8)];
            }
        }
    }
}

} // namespace

CatPrize CatRules::dealPrize(int moneyBet) {
    CatPrize prize;
    if (draw(kJackpotChance) == 0) {
        prize.win = true;
        prize.jackpot = true;
        prize.winMoney = prize.showPrize = kJackpot;
        // Whole-number division: a bet of 700 gives a rate of 1268. The test on the bet keeps a
        // zero from being divided by.
        prize.winRate = static_cast<float>(moneyBet > 0 ? kJackpot / moneyBet : kJackpot);
        return prize;
    }
    const int r = draw(kRateDraws);
    // With a bet of 300, r = 20 falls in the third band, and k = 25 then gives rate 2.5 and 750
    // coins. An r of 35 to 99 matches no band and drops through to the losing card.
    for (const cat_rate_band& band : cat_rate_list) {
        if (r >= band.rLow && r <= band.rHigh) {
            const int k = draw(band.kLow, band.kHigh);
            prize.win = true;
            prize.winRate = static_cast<float>(k) / 10.0f;
            prize.winMoney = prize.showPrize = winMoneyFor(moneyBet, k);
            return prize;
        }
    }
    // win and winMoney keep their defaults, so this figure is for show only. A bet of 100 draws
    // from 60 up, shown as 60000; the top bet of 1000 starts at 600, still below the upper end.
    prize.showPrize = draw(losingPrizeLow(moneyBet), kLosingPrizeHigh) * 1000;
    return prize;
}

CatLayout CatRules::layOutCard(bool win) {
    CatLayout layout;
    // The layout starts zeroed, and zero is CAT_GIFT_LUCKY, so without this fill each cell would
    // count as lucky.
    for (auto& column : layout.giftType) {
        for (int& cell : column) {
            cell = CAT_GIFT_PLAIN;
        }
    }
    if (win) {
        // The kind of line is drawn before the line itself, so a given diagonal comes up in 1 of 6
        // winning cards and a given row or column in 1 of 9.
        const int d = draw(3);
        const Cell* line = nullptr;
        if (d == 0) {
            line = kLines[draw(3)]; // a row
        } else if (d == 1) {
            line = kLines[3 + draw(3)]; // a column
        } else {
            line = kLines[6 + draw(2)]; // the main diagonal or the other one
        }
        for (int i = 0; i < 3; ++i) {
            layout.giftType[line[i].column][line[i].row] = CAT_GIFT_LUCKY;
        }
        drawPlainHeads(layout);
        return layout;
    }

    std::vector<Cell> cells;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            cells.push_back({c, r});
        }
    }
    // Removes the drawn cell so that no cell is taken twice; n must equal the number of cells
    // still in the list.
    auto take = [&cells](int n) {
        const int at = draw(n);
        const Cell cell = cells[static_cast<std::size_t>(at)];
        cells.erase(cells.begin() + at);
        return cell;
    };
    const Cell a = take(9);
    const Cell b = take(8);
    // Two cells share at most one line, so moving the third off it cannot complete another. Draws
    // of 0, 0, 0 give (0,0), (0,1) and (0,2), all in column 0; the third then moves to (1,2).
    Cell c = take(7);
    // The third cat steps off a line the three would form; it never lands on the first two.
    if (a.column == b.column && b.column == c.column) {
        c.column += c.column == 0 ? 1 : -1;
    } else if (a.row == b.row && b.row == c.row) {
        c.row += c.row == 0 ? 1 : -1;
    } else if (a.column == a.row && b.column == b.row && c.column == c.row) {
        c.column += c.column == 0 ? 1 : -1;
    } else if (a.column + a.row == b.column + b.row && b.column + b.row == c.column + c.row) {
        c.row += c.row == 0 ? 1 : -1;
    }
    layout.giftType[a.column][a.row] = CAT_GIFT_LUCKY;
    layout.giftType[b.column][b.row] = CAT_GIFT_LUCKY;
    layout.giftType[c.column][c.row] = CAT_GIFT_LUCKY;
    drawPlainHeads(layout);
    return layout;
}

int CatRules::winMoneyFor(int moneyBet, int rateTenths) {
    return static_cast<int>(static_cast<long long>(moneyBet) * rateTenths / 10);
}

int CatRules::losingPrizeLow(int moneyBet) {
    return moneyBet * 6 / 10;
}

CatCelebration CatRules::celebrationFor(const CatPrize& prize) {
    if (prize.winMoney <= 0) {
        return CatCelebration::None;
    }
    // 50, 60 and 90 tenths divide to exact floats, so rates at the ends of a band compare as
    // intended.
    if (prize.winRate >= 5.0f && prize.winRate <= 6.0f) {
        return CatCelebration::BigWin;
    }
    if (prize.winRate >= 9.0f) {
        return CatCelebration::MegaWin;
    }
    return CatCelebration::Sound;
}

bool CatRules::hasLuckyLine(const CatLayout& layout) {
    for (const auto& line : kLines) {
        int lucky = 0;
        for (const Cell& cell : line) {
            lucky += layout.giftType[cell.column][cell.row] == CAT_GIFT_LUCKY ? 1 : 0;
        }
        if (lucky == 3) {
            return true;
        }
    }
    return false;
}

int CatRules::luckyCount(const CatLayout& layout) {
    int lucky = 0;
    for (const auto& column : layout.giftType) {
        for (int cell : column) {
            lucky += cell == CAT_GIFT_LUCKY ? 1 : 0;
        }
    }
    return lucky;
}

std::string CatRules::labelText(int value) {
    char text[32];
    // 9999 stays "9999", 10000 becomes "10 k" and 12999 "12 k".
    if (value > kThousandsAbove) {
        std::snprintf(text, sizeof text, "%d k", value / 1000);
    } else {
        std::snprintf(text, sizeof text, "%d", value);
    }
    return text;
}
