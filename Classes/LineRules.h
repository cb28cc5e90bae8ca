// LineRules: the rules of the 777 line slot that need no screen.
//
// Ten symbols on a 3 x 3 result ([row][reel], row 0 the top, reel 0 the left), five pay lines, the draw
// of a result (with the catch-up rule that forces winning results while a visit returns less than 90 %),
// the judgement of one line (the wild stands in for every symbol but the seven), the settlement of a
// spin and the free spins that scatter lines award. Everything works on symbol ids and integers; the
// line slot screen calls these in the order of its play flow.
#pragma once

#include <cstdint>

// One symbol: its id and its still and motion-blurred images.
struct fruit_struct {
    int kind;
    const char* image;
    const char* blurImage;
};

enum {
    FRUIT_WILD = 6,    // stands in for every symbol but the seven
    FRUIT_SCATTER = 8, // the dice: a scatter line pays nothing and awards free spins
    FRUIT_SEVEN = 9,   // pays 100 times the line bet, never replaced by the wild
};

// A line result 0 ... 9 counts as three of that symbol; this one pays nothing.
enum { LINE_NO_WIN = 10 };
// In a forced pattern: a cell drawn from the symbols 0 ... 8.
enum { PATTERN_ANY = 10 };

inline constexpr fruit_struct fruit_table[10] = {
    {0, "image/line/fruit/777_fruit1.png", "image/line/fruit/777_fruit1_1.png"},
    {1, "image/line/fruit/777_fruit3.png", "image/line/fruit/777_fruit3_1.png"},
    {2, "image/line/fruit/777_fruit4.png", "image/line/fruit/777_fruit4_1.png"},
    {3, "image/line/fruit/777_fruit5.png", "image/line/fruit/777_fruit5_1.png"},
    {4, "image/line/fruit/777_fruit6.png", "image/line/fruit/777_fruit6_1.png"},
    {5, "image/line/fruit/777_fruit7.png", "image/line/fruit/777_fruit7_1.png"},
    {6, "image/line/fruit/777_fruit10.png", "image/line/fruit/777_fruit10_1.png"},
    {7, "image/line/fruit/777_fruit9.png", "image/line/fruit/777_fruit9_1.png"},
    {8, "image/line/fruit/777_fruit2.png", "image/line/fruit/777_fruit2_1.png"},
    {9, "image/line/fruit/777_fruit8.png", "image/line/fruit/777_fruit8_1.png"},
};

// Multiplier of the line bet, by line result 0 ... 10.
inline constexpr int line_gift_table[11] = {2, 3, 4, 5, 6, 7, 8, 8, 0, 100, 0};

// The pay lines in their fixed order ("line_1" ... "line_5"): the three cells of each, in reel order.
struct line_cell {
    int row;
    int reel;
};
inline constexpr line_cell pay_lines[5][3] = {
    {{1, 0}, {1, 1}, {1, 2}}, // middle row
    {{0, 0}, {0, 1}, {0, 2}}, // top row
    {{2, 0}, {2, 1}, {2, 2}}, // bottom row
    {{0, 0}, {1, 1}, {2, 2}}, // top left to bottom right
    {{2, 0}, {1, 1}, {0, 2}}, // bottom left to top right
};

// Results forced by the catch-up rule, [row][reel]; PATTERN_ANY cells are drawn from 0 ... 8.
inline constexpr int win_patterns[17][3][3] = {
    {{10, 10, 6}, {1, 6, 1}, {6, 10, 10}},   {{10, 10, 5}, {1, 6, 1}, {5, 10, 10}},
    {{1, 6, 6}, {10, 10, 10}, {6, 10, 6}},   {{2, 6, 8}, {10, 10, 10}, {8, 8, 6}},
    {{10, 6, 5}, {10, 5, 10}, {5, 6, 6}},    {{3, 6, 6}, {3, 3, 3}, {9, 6, 6}},
    {{10, 10, 10}, {5, 5, 5}, {7, 7, 7}},    {{8, 8, 8}, {10, 10, 10}, {10, 10, 10}},
    {{1, 10, 1}, {2, 6, 1}, {6, 10, 1}},     {{10, 2, 10}, {10, 4, 10}, {8, 8, 8}},
    {{10, 2, 8}, {4, 8, 4}, {8, 10, 10}},    {{8, 10, 10}, {10, 8, 5}, {10, 10, 8}},
    {{7, 10, 10}, {10, 7, 10}, {10, 10, 7}}, {{10, 10, 10}, {10, 6, 10}, {5, 5, 5}},
    {{10, 10, 10}, {10, 6, 10}, {7, 7, 7}},  {{10, 10, 10}, {4, 6, 4}, {3, 3, 3}},
    {{5, 10, 10}, {10, 6, 10}, {7, 7, 6}},
};
inline constexpr int seven_patterns[4][3][3] = {
    {{10, 10, 9}, {10, 9, 10}, {9, 10, 10}},
    {{10, 10, 10}, {10, 10, 10}, {9, 9, 9}},
    {{9, 10, 10}, {10, 9, 10}, {10, 10, 9}},
    {{9, 9, 9}, {10, 10, 10}, {10, 10, 10}},
};

class LineRules {
public:
    static constexpr int kLineCount = 5;
    static constexpr int kFreeSpinsPerScatterLine = 3;
    // The catch-up rule applies once more than this much has been staked on the visit...
    static constexpr int kCatchUpMinStake = 5000;
    // ...while the visit's win / stake is below this.
    static constexpr double kCatchUpRatio = 0.9;

    enum class DrawKind { Random, ForcedWin, ForcedSeven };

    // Whether the catch-up rule may force the next spin, from the visit's totals before it.
    static bool isCatchUpDue(int64_t totalBet, int64_t totalWin);

    // Draws the result of a new spin into resultFruits, row by row, reel by reel. While the catch-up
    // rule is due, one spin in two is forced onto a pattern (a seven pattern one time in twenty).
    static DrawKind createResultMartrix(int (&resultFruits)[3][3], int64_t totalBet, int64_t totalWin);

    // The result of one line (cells in reel order): equal symbols win as that symbol; otherwise a seven
    // spoils the line; otherwise the wilds take the value of the other symbols. Writes the log lines.
    static int checkThreeElement(int s0, int s1, int s2);
    // The same judgement without the log lines, for simulations.
    static int judgeLine(int s0, int s1, int s2);

    // Judges all five lines, whatever the number of active lines, into lineResults[0 ... 4].
    static void checkResultMartrix(const int (&resultFruits)[3][3], int (&lineResults)[5],
                                   bool writeLog = true);

    // The multiplier of a line result (0 for LINE_NO_WIN and anything out of range).
    static int lineMultiple(int lineResult);

    struct Settlement {
        int winMoney;        // sum over the active lines of multiplier * bet
        int maxLineMultiple; // largest multiplier among the active lines, 0 when none pays
        int stake;           // bet * lines for a paid spin, 0 for a free spin
    };
    // Settles a judged spin with lines 1 ... lineCount active and adds its stake and win to the visit's
    // totals.
    static Settlement settleSpin(const int (&lineResults)[5], int lineCount, int bet, bool isFreeRound,
                                 int64_t& totalBet, int64_t& totalWin);

    // Free spins awarded: 3 for every scatter line among all five lines.
    static int freeSpinAward(const int (&lineResults)[5]);
    // Whether any of the five lines is a scatter line.
    static bool hasScatterLine(const int (&lineResults)[5]);

    // A headless paid spin for tuning: draws, judges and settles one spin, returns its win and sets
    // scatterHit when an active line is a scatter line.
    static int testFunc(int bet, int lineCount, int64_t& totalBet, int64_t& totalWin, bool& scatterHit);
};
