/*
 * Draws a 3 x 3 result, judges its five pay lines and turns the judged lines into money and free
 * spins. A spin passes through createResultMartrix(), checkResultMartrix() and settleSpin() in
 * that order, as testFunc() does, with the caller holding the grid and the line results between
 * the calls. The functions keep no state of their own: the stake and win totals belong to the
 * caller, settleSpin() raises them, and the next draw reads them to decide whether a win may be
 * forced.
 */
#include "LineRules.h"

#include "RandomCreator.h"
#include "base/Log.h"

#include <algorithm>

namespace {

bool isSymbol(int s) {
    return s >= 0 && s <= 9;
}

void fillFromPattern(int (&resultFruits)[3][3], const int (&pattern)[3][3]) {
    RandomCreator* random = RandomCreator::getInstance();
    for (int row = 0; row < 3; ++row) {
        for (int reel = 0; reel < 3; ++reel) {
            int value = pattern[row][reel];
            // Free cells leave out the seven, so in a forced result a seven stands only where the
            // pattern fixes it.
            resultFruits[row][reel] = value == PATTERN_ANY ? random->getRandomByRange(9) : value;
        }
    }
}

} // namespace

bool LineRules::isCatchUpDue(int64_t totalBet, int64_t totalWin) {
    // The stake test comes first, so the division never sees a zero stake. Both comparisons are
    // strict: a stake of 10000 with a win of 8999 is due, with a win of 9000 it is not.
    return totalBet > kCatchUpMinStake &&
           static_cast<double>(totalWin) / static_cast<double>(totalBet) < kCatchUpRatio;
}

LineRules::DrawKind LineRules::createResultMartrix(int (&resultFruits)[3][3], int64_t totalBet,
                                                   int64_t totalWin) {
    RandomCreator* random = RandomCreator::getInstance();
    // The coin toss is drawn only when the rule is due, so the number of random values a spin
    // consumes depends on the totals. Over both draws, a due spin becomes a forced seven 1 time in
    // 40 and another forced win 19 times in 40.
    if (isCatchUpDue(totalBet, totalWin) && random->getRandomByRange(2) == 0) {
        if (random->getRandomByRange(20) == 0) {
            fillFromPattern(resultFruits, seven_patterns[random->getRandomByRange(4)]);
            return DrawKind::ForcedSeven;
        }
        fillFromPattern(resultFruits, win_patterns[random->getRandomByRange(17)]);
        return DrawKind::ForcedWin;
    }
    for (int row = 0; row < 3; ++row) {
        for (int reel = 0; reel < 3; ++reel) {
            resultFruits[row][reel] = random->getRandomByRange(10);
        }
    }
    return DrawKind::Random;
}

int LineRules::judgeLine(int s0, int s1, int s2) {
    if (!isSymbol(s0) || !isSymbol(s1) || !isSymbol(s2)) {
        return LINE_NO_WIN;
    }
    // Equal symbols are tested before the seven rule, otherwise 9,9,9 would lose. This also
    // settles three wilds, which win as symbol 6.
    if (s0 == s1 && s1 == s2) {
        return s0;
    }
    if (s0 == FRUIT_SEVEN || s1 == FRUIT_SEVEN || s2 == FRUIT_SEVEN) {
        return LINE_NO_WIN;
    }
    const int cells[3] = {s0, s1, s2};
    int wilds = 0;
    int others[3] = {};
    int otherCount = 0;
    for (int s : cells) {
        if (s == FRUIT_WILD) {
            ++wilds;
        } else {
            others[otherCount++] = s;
        }
    }
    // With one wild the two other symbols must match: 6,3,3 gives 3, while 6,3,4 gives no win.
    // With two wilds the single other symbol decides, so 6,8,6 is a scatter line.
    if (wilds == 1) {
        return others[0] == others[1] ? others[0] : LINE_NO_WIN;
    }
    if (wilds == 2) {
        return others[0];
    }
    return LINE_NO_WIN;
}

int LineRules::checkThreeElement(int s0, int s1, int s2) {
    ke::log("s0=%d,s1=%d,s2=%d", s0, s1, s2);
    if (!isSymbol(s0) || !isSymbol(s1) || !isSymbol(s2)) {
        ke::logAt(ke::LogLevel::Warning, "game", "line holds an unknown symbol (%d,%d,%d), no win", s0, s1,
                  s2);
        return LINE_NO_WIN;
    }
    if (!(s0 == s1 && s1 == s2) && (s0 == FRUIT_SEVEN || s1 == FRUIT_SEVEN || s2 == FRUIT_SEVEN)) {
        ke::log("777不可用any来抵消");
    }
    return judgeLine(s0, s1, s2);
}

void LineRules::checkResultMartrix(const int (&resultFruits)[3][3], int (&lineResults)[5], bool writeLog) {
    for (int line = 0; line < kLineCount; ++line) {
        const line_cell* cells = pay_lines[line];
        int a = resultFruits[cells[0].row][cells[0].reel];
        int b = resultFruits[cells[1].row][cells[1].reel];
        int c = resultFruits[cells[2].row][cells[2].reel];
        lineResults[line] = writeLog ? checkThreeElement(a, b, c) : judgeLine(a, b, c);
    }
    if (writeLog) {
        for (int line = 0; line < kLineCount; ++line) {
            ke::log("line %d is %d", line, lineResults[line]);
        }
    }
}

int LineRules::lineMultiple(int lineResult) {
    // LINE_NO_WIN passes this test and reads its 0 from the last entry of the table.
    if (lineResult < 0 || lineResult > LINE_NO_WIN) {
        return 0;
    }
    return line_gift_table[lineResult];
}

LineRules::Settlement LineRules::settleSpin(const int (&lineResults)[5], int lineCount, int bet,
                                            bool isFreeRound, int64_t& totalBet, int64_t& totalWin) {
    // A line count outside 1 ... 5 is pulled to the nearer end. With 3 lines, a bet of 10 and the
    // results 3, 10, 8, 9, 0, the win is 5 * 10 = 50 and the stake 30; the seven on the fourth
    // line is not active and pays nothing.
    const int active = std::clamp(lineCount, 1, kLineCount);
    Settlement s{0, 0, isFreeRound ? 0 : bet * active};
    for (int line = 0; line < active; ++line) {
        int multiple = lineMultiple(lineResults[line]);
        s.winMoney += multiple * bet;
        s.maxLineMultiple = std::max(s.maxLineMultiple, multiple);
    }
    totalBet += s.stake;
    totalWin += s.winMoney;
    return s;
}

int LineRules::freeSpinAward(const int (&lineResults)[5]) {
    int award = 0;
    for (int result : lineResults) {
        if (result == FRUIT_SCATTER) {
            award += kFreeSpinsPerScatterLine;
        }
    }
    return award;
}

bool LineRules::hasScatterLine(const int (&lineResults)[5]) {
    return freeSpinAward(lineResults) > 0;
}

int LineRules::testFunc(int bet, int lineCount, int64_t& totalBet, int64_t& totalWin, bool& scatterHit) {
    int resultFruits[3][3];
    int lineResults[5];
    createResultMartrix(resultFruits, totalBet, totalWin);
    checkResultMartrix(resultFruits, lineResults, false);
    const int active = std::clamp(lineCount, 1, kLineCount);
    for (int line = 0; line < active; ++line) {
        if (lineResults[line] == FRUIT_SCATTER) {
            // The flag is set but not cleared here, so a caller who wants to know about this spin
            // alone resets it first.
            scatterHit = true;
        }
    }
    return settleSpin(lineResults, active, bet, false, totalBet, totalWin).winMoney;
}
