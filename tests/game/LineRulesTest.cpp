// LineRules: line judgements, the forced patterns, the catch-up rule, settlement and free spins.
#include "LineRules.h"

#include "RandomCreator.h"
#include "base/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using Matrix = int[3][3];

// Records the ranges asked and answers from a list (then 0).
struct DrawRecorder {
    std::vector<int> answers;
    // Index of the next unused answer. It moves only while answers remain, so a list that is too
    // short does not fail: later draws get the lower bound of their range.
    size_t next = 0;
    std::vector<std::pair<int, int>> asked;

    // Being static, it has no object of its own and gets the recorder back from the context
    // pointer that record() registers. The range is stored before the answer is chosen, so sizes()
    // also covers draws made after the list ran out.
    static int draw(void* context, int low, int high) {
        auto* self = static_cast<DrawRecorder*>(context);
        self->asked.emplace_back(low, high);
        int v = self->next < self->answers.size() ? self->answers[self->next++] : low;
        // An answer outside the asked range is pulled to the nearest bound. The caller therefore
        // gets a legal index, but a mistaken answer list shows up as a wrong value rather than as
        // an error.
        return std::clamp(v, low, high);
    }
    // The sizes n of getRandomByRange(n) asked, in order.
    std::vector<int> sizes() const {
        std::vector<int> out;
        for (const auto& a : asked) {
            // Both bounds are inclusive, hence the + 1: a recorded (0, 8) counts as size 9.
            out.push_back(a.second - a.first + 1);
        }
        return out;
    }
};

class LineRulesTest : public ::testing::Test {
protected:
    // The draw source and the scripted results live outside the fixture, so they would carry over
    // into the next test. Resetting here also covers a test body that an ASSERT leaves early, when
    // the registered recorder has already gone out of scope.
    void TearDown() override {
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
        RandomCreator::clearScriptedResults();
    }
    // Only the address of r is registered, so the recorder must stay alive until the source is
    // reset or replaced.
    void record(DrawRecorder& r) { RandomCreator::setThreadDrawSource(&DrawRecorder::draw, &r); }
};

TEST_F(LineRulesTest, LineJudgements) {
    struct Case {
        int s0, s1, s2;
        int result;
        bool sevenSpoils; // writes the "the seven is never replaced" line
    };
    const Case cases[] = {
        // three of a kind
        {0, 0, 0, 0, false},
        {5, 5, 5, 5, false},
        {6, 6, 6, 6, false},
        {7, 7, 7, 7, false},
        {8, 8, 8, 8, false},
        {9, 9, 9, 9, false},
        // the seven is never replaced
        {9, 9, 6, LINE_NO_WIN, true},
        {9, 6, 6, LINE_NO_WIN, true},
        {6, 9, 6, LINE_NO_WIN, true},
        {6, 6, 9, LINE_NO_WIN, true},
        {9, 1, 1, LINE_NO_WIN, true},
        {1, 9, 1, LINE_NO_WIN, true},
        {9, 9, 1, LINE_NO_WIN, true},
        // one wild
        {6, 1, 1, 1, false},
        {1, 6, 1, 1, false},
        {1, 1, 6, 1, false},
        {6, 7, 7, 7, false},
        {6, 1, 2, LINE_NO_WIN, false},
        {2, 6, 1, LINE_NO_WIN, false},
        // two wilds
        {6, 6, 3, 3, false},
        {6, 3, 6, 3, false},
        {0, 6, 6, 0, false},
        {6, 6, 7, 7, false},
        // the wild stands in for the scatter
        {8, 6, 8, 8, false},
        {8, 8, 6, 8, false},
        {6, 6, 8, 8, false},
        {8, 6, 6, 8, false},
        // nothing
        {0, 1, 2, LINE_NO_WIN, false},
        {1, 1, 2, LINE_NO_WIN, false},
        {2, 1, 1, LINE_NO_WIN, false},
        {8, 8, 1, LINE_NO_WIN, false},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the exact counts below limited to one judgement. The
        // judgeLine call comes after the counts, so whatever it logs cannot affect them.
        ke::LogCapture log;
        EXPECT_EQ(LineRules::checkThreeElement(c.s0, c.s1, c.s2), c.result)
            << "(" << c.s0 << "," << c.s1 << "," << c.s2 << ")";
        EXPECT_EQ(log.countExact("s0=" + std::to_string(c.s0) + ",s1=" + std::to_string(c.s1) +
                                 ",s2=" + std::to_string(c.s2)),
                  1);
        EXPECT_EQ(log.countExact("777不可用any来抵消"), c.sevenSpoils ? 1 : 0)
            << "(" << c.s0 << "," << c.s1 << "," << c.s2 << ")";
        EXPECT_EQ(LineRules::judgeLine(c.s0, c.s1, c.s2), c.result);
    }
}

TEST_F(LineRulesTest, EveryOrderOfTheSameCellsJudgesAlikeAndWinsAreCountedRight) {
    // 58 of the 1000 lines win: for each of the eight plain or scatter symbols three of it, three with one
    // wild and three with two wilds; plus three wilds and three sevens.
    int wins = 0;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                int r = LineRules::judgeLine(a, b, c);
                // The three swaps exchange each pair of positions once. Because the loops visit
                // all 1000 triples, agreement under single swaps carries over to every order of
                // the same cells.
                ASSERT_EQ(r, LineRules::judgeLine(b, a, c));
                ASSERT_EQ(r, LineRules::judgeLine(a, c, b));
                ASSERT_EQ(r, LineRules::judgeLine(c, b, a));
                // A win has to name a symbol that is on the line; a result built from wilds alone
                // names the wild itself.
                ASSERT_TRUE(r == LINE_NO_WIN || r == a || r == b || r == c);
                wins += r != LINE_NO_WIN ? 1 : 0;
            }
        }
    }
    // Each of the eight symbols wins in 1 + 3 + 3 = 7 orders, giving 56, and the triple wild and
    // triple seven make 58.
    EXPECT_EQ(wins, 58);
    // Three equal cells are not enough for a win: values just outside 0 to 9 must be rejected even
    // though they match each other.
    EXPECT_EQ(LineRules::judgeLine(-1, -1, -1), LINE_NO_WIN);
    EXPECT_EQ(LineRules::judgeLine(10, 10, 10), LINE_NO_WIN);
}

TEST_F(LineRulesTest, SymbolTableAndMultipliers) {
    // Indexed by line result, with the no-win result in the last slot. The scatter (8) pays 0
    // although it forms a line, and the seven (9) pays 100. The loop runs up to and including
    // LINE_NO_WIN, so raising that constant requires a longer array here.
    const int multiples[11] = {2, 3, 4, 5, 6, 7, 8, 8, 0, 100, 0};
    for (int i = 0; i <= LINE_NO_WIN; ++i) {
        EXPECT_EQ(LineRules::lineMultiple(i), multiples[i]);
    }
    EXPECT_EQ(LineRules::lineMultiple(-1), 0);
    EXPECT_EQ(LineRules::lineMultiple(11), 0);
    // The picture number does not follow the symbol index: kind 1 uses picture 3 and kind 8 uses
    // picture 2. The blurred picture has the same number with _1 added.
    const char* stills[10] = {"1", "3", "4", "5", "6", "7", "10", "9", "2", "8"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(fruit_table[i].kind, i);
        EXPECT_EQ(std::string(fruit_table[i].image),
                  std::string("image/line/fruit/777_fruit") + stills[i] + ".png");
        EXPECT_EQ(std::string(fruit_table[i].blurImage),
                  std::string("image/line/fruit/777_fruit") + stills[i] + "_1.png");
    }
}

TEST_F(LineRulesTest, PayLinesReadTheirCells) {
    ke::LogCapture log;
    // Results come in pay line order, not top to bottom: index 0 is the middle row, 1 the top and
    // 2 the bottom. Here 2,2,2 wins as 2, the top row 0,6,1 fails because one wild cannot join two
    // different symbols, and 3,6,3 wins as 3.
    const Matrix rows = {{0, 6, 1}, {2, 2, 2}, {3, 6, 3}};
    int lines[5];
    LineRules::checkResultMartrix(rows, lines);
    EXPECT_EQ((std::array<int, 5>{lines[0], lines[1], lines[2], lines[3], lines[4]}),
              (std::array<int, 5>{2, LINE_NO_WIN, 3, LINE_NO_WIN, LINE_NO_WIN}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log.countExact("line " + std::to_string(i) + " is " + std::to_string(lines[i])), 1)
            << log.dump();
    }
    EXPECT_EQ(log.count("s0="), 5);

    // The wild in the centre serves both diagonals at once: 5,6,5 gives 5 at index 3, and 7,6,7
    // gives 7 at index 4. The middle row 1,6,2 still has no pair to complete.
    const Matrix diagonals = {{5, 0, 7}, {1, 6, 2}, {7, 3, 5}};
    LineRules::checkResultMartrix(diagonals, lines, false);
    EXPECT_EQ((std::array<int, 5>{lines[0], lines[1], lines[2], lines[3], lines[4]}),
              (std::array<int, 5>{LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN, 5, 7}));
    const Matrix top = {{8, 8, 8}, {1, 2, 3}, {4, 5, 0}};
    LineRules::checkResultMartrix(top, lines, false);
    EXPECT_EQ((std::array<int, 5>{lines[0], lines[1], lines[2], lines[3], lines[4]}),
              (std::array<int, 5>{LINE_NO_WIN, 8, LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN}));
}

// The line results each forced pattern fixes whatever its open cells draw; -1 = left to the draw.
constexpr int kOpen = -1;
// Short form for the tables below. In them N is a firm claim that the line cannot win, unlike
// kOpen, which makes no claim and is skipped by the checks.
constexpr int N = LINE_NO_WIN;
// Row p belongs to win_patterns[p] and the columns follow pay line order, so reordering the
// patterns or the pay lines means reordering this table too.
const int kWinFixed[17][5] = {
    {1, kOpen, kOpen, kOpen, 6},
    {1, kOpen, kOpen, kOpen, 5},
    {kOpen, 1, kOpen, kOpen, kOpen},
    {kOpen, N, 8, kOpen, kOpen},
    {kOpen, kOpen, 5, kOpen, 5},
    {3, 3, N, 3, N},
    {5, kOpen, 7, N, N},
    {kOpen, 8, kOpen, kOpen, kOpen},
    {N, kOpen, kOpen, 1, 1},
    {kOpen, kOpen, 8, N, N},
    {N, N, kOpen, kOpen, 8},
    {N, kOpen, kOpen, 8, kOpen},
    {kOpen, kOpen, kOpen, 7, kOpen},
    {kOpen, kOpen, 5, kOpen, kOpen},
    {kOpen, kOpen, 7, kOpen, kOpen},
    {4, kOpen, 3, kOpen, kOpen},
    {kOpen, kOpen, 7, 5, kOpen},
};
const int kSevenFixed[4][5] = {
    {N, N, N, N, 9},
    {kOpen, kOpen, 9, N, N},
    {N, N, N, 9, N},
    {kOpen, 9, kOpen, N, N},
};

// Every way to fill the open cells of one line with 0 ... 8 gives the fixed result.
void expectLineFixed(const int (&pattern)[3][3], int line, int expected, const std::string& what) {
    // Holds positions along the line (0 to 2), not matrix coordinates; only the first openCount
    // entries are meaningful.
    int open[3] = {};
    int openCount = 0;
    for (int k = 0; k < 3; ++k) {
        if (pattern[pay_lines[line][k].row][pay_lines[line][k].reel] == PATTERN_ANY) {
            open[openCount++] = k;
        }
    }
    // Nine to the power of openCount: a line with no open cell is still checked once, two open
    // cells give 81 fillings and three give 729.
    int combos = 1;
    for (int i = 0; i < openCount; ++i) {
        combos *= 9;
    }
    for (int combo = 0; combo < combos; ++combo) {
        int cells[3];
        int rest = combo;
        for (int k = 0; k < 3; ++k) {
            cells[k] = pattern[pay_lines[line][k].row][pay_lines[line][k].reel];
        }
        for (int i = 0; i < openCount; ++i) {
            // Reads combo as base 9 digits, one for each open cell. With two open cells, combo 14
            // gives 14 % 9 = 5 for the first and 14 / 9 = 1 for the second. This also overwrites
            // the PATTERN_ANY marker before the line is judged.
            cells[open[i]] = rest % 9;
            rest /= 9;
        }
        // A failed ASSERT returns from this helper only, so the first bad filling ends the check
        // of this line while the caller goes on to the next one.
        ASSERT_EQ(LineRules::judgeLine(cells[0], cells[1], cells[2]), expected)
            << what << " line " << line + 1 << " cells " << cells[0] << "," << cells[1] << "," << cells[2];
    }
}

TEST_F(LineRulesTest, ForcedPatternsFixTheirLinesWhateverTheOpenCellsDraw) {
    for (int p = 0; p < 17; ++p) {
        for (int line = 0; line < 5; ++line) {
            if (kWinFixed[p][line] != kOpen) {
                expectLineFixed(win_patterns[p], line, kWinFixed[p][line],
                                "win pattern " + std::to_string(p));
            }
        }
    }
    for (int p = 0; p < 4; ++p) {
        for (int line = 0; line < 5; ++line) {
            if (kSevenFixed[p][line] != kOpen) {
                expectLineFixed(seven_patterns[p], line, kSevenFixed[p][line],
                                "seven pattern " + std::to_string(p));
            }
        }
        // The sevens are never on line 1, so one active line never wins x 100 from a forced seven spin.
        EXPECT_NE(kSevenFixed[p][0], 9);
    }
}

TEST_F(LineRulesTest, ForcedDrawFillsThePatternRowByRowAndOpenCellsFromNineSymbols) {
    for (int p = 0; p < 17 + 4; ++p) {
        const bool seven = p >= 17;
        // Runs 0 to 16 take the win patterns and 17 to 20 the seven patterns, so p = 18 means
        // seven_patterns[1].
        const int index = seven ? p - 17 : p;
        const int(&pattern)[3][3] = seven ? seven_patterns[index] : win_patterns[index];
        DrawRecorder r;
        // forced, seven or not, the pattern, then the open cells 8, 7, 6, ...
        // (A braced list assigned to the empty vector trips GCC 12's null-memmove warning at -O2.)
        r.answers = std::vector<int>{0, seven ? 0 : 1 + index % 19, index};
        // Nine answers are enough even for a pattern with nothing but open cells; unused ones are
        // ignored. As they all differ, a cell filled out of order would show a wrong symbol.
        for (int k = 0; k < 9; ++k) {
            r.answers.push_back(8 - k);
        }
        record(r);
        Matrix m;
        // A bet of 10000 with no win makes the catch-up rule due, without which the forced
        // question would not be asked.
        LineRules::DrawKind kind = LineRules::createResultMartrix(m, 10000, 0);
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
        EXPECT_EQ(kind, seven ? LineRules::DrawKind::ForcedSeven : LineRules::DrawKind::ForcedWin);

        std::vector<int> expectedSizes = {2, 20, seven ? 4 : 17};
        int nextOpen = 8;
        for (int row = 0; row < 3; ++row) {
            for (int reel = 0; reel < 3; ++reel) {
                if (pattern[row][reel] == PATTERN_ANY) {
                    // The counter drops only at open cells, matching the recorder, which hands out
                    // one answer for each of them. Fixed cells must not use up a draw.
                    EXPECT_EQ(m[row][reel], nextOpen--) << "pattern " << p;
                    expectedSizes.push_back(9);
                } else {
                    EXPECT_EQ(m[row][reel], pattern[row][reel]) << "pattern " << p;
                }
            }
        }
        EXPECT_EQ(r.sizes(), expectedSizes) << "pattern " << p;

        int lines[5];
        LineRules::checkResultMartrix(m, lines, false);
        const int* fixed = seven ? kSevenFixed[index] : kWinFixed[index];
        for (int line = 0; line < 5; ++line) {
            if (fixed[line] != kOpen) {
                EXPECT_EQ(lines[line], fixed[line]) << "pattern " << p << " line " << line + 1;
            }
        }
    }
}

TEST_F(LineRulesTest, CatchUpThreshold) {
    struct Case {
        int64_t totalBet;
        int64_t totalWin;
        bool due;
    };
    // The rule is due when the bet is above 5000 and the win is below 90 percent of it, both
    // limits strict. For 5001 the limit is 4500.9, so 4500 is due and 4501 is not; for 6000 a win
    // of exactly 5400 is not. The last case exceeds 32 bits, so the arithmetic has to be 64-bit.
    const Case cases[] = {
        {0, 0, false},          {4999, 0, false},        {5000, 0, false},
        {5000, 4499, false},    {5001, 0, true},         {5001, 4500, true},
        {5001, 4501, false},    {6000, 5400, false},     {6000, 5399, true},
        {10000, 9000, false},   {10000, 8999, true},     {100000, 89999, true},
        {100000, 90000, false}, {100000, 250000, false}, {3000000000LL, 2699999999LL, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineRules::isCatchUpDue(c.totalBet, c.totalWin), c.due)
            << c.totalBet << " / " << c.totalWin;

        // When the rule is not due the draw asks no catch-up question: nine cells from ten symbols.
        DrawRecorder r;
        r.answers = {1}; // if asked: not forced
        record(r);
        Matrix m;
        EXPECT_EQ(LineRules::createResultMartrix(m, c.totalBet, c.totalWin), LineRules::DrawKind::Random);
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
        std::vector<int> expected(9, 10);
        if (c.due) {
            // A due rule adds one question of size 2 ahead of the cells. Answered with 1 it falls
            // through to the ordinary draw, which is why the kind is Random in both situations.
            expected.insert(expected.begin(), 2);
        }
        EXPECT_EQ(r.sizes(), expected) << c.totalBet << " / " << c.totalWin;
    }
}

TEST_F(LineRulesTest, UnforcedDrawFillsRowByRowFromTenSymbols) {
    // Distinct values reveal the fill order, and the 9 shows that an unforced cell can draw the
    // seven, which open cells of a forced pattern cannot.
    RandomCreator::pushScriptedResults({0, 1, 2, 3, 4, 5, 6, 7, 9});
    Matrix m;
    EXPECT_EQ(LineRules::createResultMartrix(m, 0, 0), LineRules::DrawKind::Random);
    EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u);
    const Matrix expected = {{0, 1, 2}, {3, 4, 5}, {6, 7, 9}};
    for (int row = 0; row < 3; ++row) {
        for (int reel = 0; reel < 3; ++reel) {
            EXPECT_EQ(m[row][reel], expected[row][reel]);
        }
    }
}

TEST_F(LineRulesTest, SettlementWithOneToFiveActiveLines) {
    // line 1 x4, line 2 x7, line 3 scatter, line 4 x100, line 5 nothing
    const int lines[5] = {2, 5, FRUIT_SCATTER, FRUIT_SEVEN, LINE_NO_WIN};
    struct Case {
        int lineCount;
        int win;
        int maxMultiple;
    };
    const Case cases[] = {{1, 400, 4}, {2, 1100, 7}, {3, 1100, 7}, {4, 11100, 100}, {5, 11100, 100}};
    for (const Case& c : cases) {
        // settleSpin adds to both totals through references, so they start afresh for each case.
        int64_t totalBet = 1000;
        int64_t totalWin = 500;
        // Only the first lineCount results pay: two lines give 100 * (4 + 7) = 1100, the scatter
        // adds nothing, and the fourth adds 100 * 100 to reach 11100.
        LineRules::Settlement s = LineRules::settleSpin(lines, c.lineCount, 100, false, totalBet, totalWin);
        EXPECT_EQ(s.winMoney, c.win) << c.lineCount << " lines";
        EXPECT_EQ(s.maxLineMultiple, c.maxMultiple);
        EXPECT_EQ(s.stake, 100 * c.lineCount);
        EXPECT_EQ(totalBet, 1000 + 100 * c.lineCount);
        EXPECT_EQ(totalWin, 500 + c.win);
        EXPECT_EQ(LineRules::freeSpinAward(lines), 3) << "free spins count on all five lines";
    }

    // A free spin stakes nothing and counts its win.
    int64_t totalBet = 1000;
    int64_t totalWin = 500;
    // The win is 300 * (4 + 7) = 3300, which takes totalWin from 500 to 3800 while totalBet stays
    // as it was.
    LineRules::Settlement s = LineRules::settleSpin(lines, 2, 300, true, totalBet, totalWin);
    EXPECT_EQ(s.stake, 0);
    EXPECT_EQ(s.winMoney, 3300);
    EXPECT_EQ(totalBet, 1000);
    EXPECT_EQ(totalWin, 3800);

    // Nothing pays: multiple 0. Several x6 lines: the best line is still x6.
    const int none[5] = {N, N, FRUIT_SCATTER, N, N};
    EXPECT_EQ(LineRules::settleSpin(none, 5, 100, false, totalBet, totalWin).maxLineMultiple, 0);
    const int sixes[5] = {4, 4, 4, 4, 4};
    // Five lines of symbol 4 at x6 pay 5 * 6 * 1000 = 30000: the win sums the lines, while
    // maxLineMultiple takes the highest and does not add them up.
    s = LineRules::settleSpin(sixes, 5, 1000, false, totalBet, totalWin);
    EXPECT_EQ(s.maxLineMultiple, 6);
    EXPECT_EQ(s.winMoney, 30000);
    EXPECT_EQ(s.stake, 5000);
}

TEST_F(LineRulesTest, TwoPayingRowsFromADrawnMatrix) {
    const Matrix m = {{5, 5, 5}, {2, 2, 2}, {0, 1, 3}};
    int lines[5];
    LineRules::checkResultMartrix(m, lines, false);
    int64_t totalBet = 0;
    int64_t totalWin = 0;
    LineRules::Settlement s = LineRules::settleSpin(lines, 2, 100, false, totalBet, totalWin);
    EXPECT_EQ(s.winMoney, 1100);
    EXPECT_EQ(s.maxLineMultiple, 7);
}

TEST_F(LineRulesTest, FreeSpinsCountScatterLinesOnAllFiveLines) {
    struct Case {
        Matrix m;
        int lineCount;
        int award;
        int win;
    };
    // Each scatter line is worth 3 free spins whether or not it is active, while coins depend on
    // lineCount. In the third case 8,6,8 and 6,6,8 both count as scatter lines, giving 6; a full
    // matrix of scatters gives 5 * 3 = 15.
    const Case cases[] = {
        // a scatter line on the top row with one active line: 3 free spins, coins from line 1 alone
        {{{8, 8, 8}, {1, 1, 1}, {0, 2, 3}}, 1, 3, 300},
        // the same at five lines: the scatter line pays nothing
        {{{8, 8, 8}, {1, 1, 1}, {0, 2, 3}}, 5, 3, 300},
        // scatter lines with wilds
        {{{8, 6, 8}, {0, 1, 2}, {6, 6, 8}}, 5, 6, 0},
        // all scatters: five scatter lines
        {{{8, 8, 8}, {8, 8, 8}, {8, 8, 8}}, 1, 15, 0},
        // no scatter line
        {{{8, 0, 8}, {1, 2, 3}, {4, 5, 7}}, 5, 0, 0},
    };
    for (const Case& c : cases) {
        int lines[5];
        LineRules::checkResultMartrix(c.m, lines, false);
        int64_t totalBet = 0;
        int64_t totalWin = 0;
        EXPECT_EQ(LineRules::freeSpinAward(lines), c.award);
        EXPECT_EQ(LineRules::hasScatterLine(lines), c.award > 0);
        EXPECT_EQ(LineRules::settleSpin(lines, c.lineCount, 100, false, totalBet, totalWin).winMoney, c.win);
    }
}

TEST_F(LineRulesTest, HeadlessTuningSpin) {
    // top row scatters, middle row 3s (x5), rest nothing; one and then three active lines
    RandomCreator::pushScriptedResults({8, 8, 8, 3, 3, 3, 0, 1, 2});
    int64_t totalBet = 0;
    int64_t totalWin = 0;
    bool scatter = false;
    EXPECT_EQ(LineRules::testFunc(200, 1, totalBet, totalWin, scatter), 1000);
    EXPECT_FALSE(scatter) << "the scatter line is not active";
    EXPECT_EQ(totalBet, 200);
    EXPECT_EQ(totalWin, 1000);

    RandomCreator::pushScriptedResults({8, 8, 8, 3, 3, 3, 0, 1, 2});
    // The totals carry on from the first spin: the stake adds 3 * 200 to reach 800, and the win
    // adds another 200 * 5. The top row is now active, so it sets the scatter flag, yet the win
    // stays at 1000.
    EXPECT_EQ(LineRules::testFunc(200, 3, totalBet, totalWin, scatter), 1000);
    EXPECT_TRUE(scatter);
    EXPECT_EQ(totalBet, 800);
    EXPECT_EQ(totalWin, 2000);
}

} // namespace
