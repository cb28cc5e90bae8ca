// Every figure of the odds table against the machines' own rules: exact sums over the outcomes of the happy
// slot, the lucky wheel and the three cats, the 777 slot's base return summed over its 1000 lines, and the
// 777 slot's shares and steered visits from seeded visits played through its rules (the table's figure
// must lie in the 99 % interval).
#include "GameOdds.h"
#include "CatRules.h"
#include "HappySlotRules.h"
#include "LineRules.h"
#include "LineVisit.h"
#include "LuckySpinRules.h"
#include "RandomCreator.h"
#include "RtpTools.h"
#include "VisitStats.h"

#include <gtest/gtest.h>

namespace {

// The table keeps five or six significant digits.
constexpr double kRounding = 5e-6;

struct Sums {
    double rtp = 0, hit = 0, bigWin = 0;
};

TEST(GameOddsTest, TheHappySlotsFiguresAreItsExactSums) {
    Sums s;
    for (const HappySlotRules::Outcome& o : HappySlotRules::outcomes()) {
        s.rtp += o.chance * o.prize / HappySlotRules::kSpinCost;
        s.hit += o.prize > 0 ? o.chance : 0;
        const HappySlotRules::Celebration c = HappySlotRules::celebrationOf(o.prize);
        s.bigWin += c == HappySlotRules::Celebration::BigWin || c == HappySlotRules::Celebration::MegaWin
                        ? o.chance
                        : 0;
    }
    const game_odds* row = oddsOf(GAME_HAPPYSLOT);
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->returnToPlayer, s.rtp, kRounding);
    EXPECT_NEAR(row->hitFrequency, s.hit, kRounding);
    EXPECT_NEAR(row->bigWinFrequency, s.bigWin, kRounding);
}

TEST(GameOddsTest, TheLuckyWheelsFiguresAreItsExactSums) {
    Sums s;
    for (int r = 0; r < LuckySpinRules::kDrawRange; ++r) {
        const int picks = r >= 25 ? 4 : 1; // the small sectors take a second draw of 0 ... 3
        for (int pick = 0; pick < picks; ++pick) {
            const double p = 1.0 / LuckySpinRules::kDrawRange / picks;
            const int sector = LuckySpinRules::bingoIndexFor(r, pick);
            s.rtp +=
                p * LuckySpinRules::sectorPrize(sector, LuckySpinRules::kBetMin) / LuckySpinRules::kBetMin;
            s.hit += LuckySpinRules::sectorPrize(sector, LuckySpinRules::kBetMin) > 0 ? p : 0;
            s.bigWin += LuckySpinRules::opensBigWin(sector) ? p : 0;
        }
    }
    const game_odds* row = oddsOf(GAME_LUCKYSPIN);
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->returnToPlayer, s.rtp, kRounding);
    EXPECT_NEAR(row->hitFrequency, s.hit, kRounding);
    EXPECT_NEAR(row->bigWinFrequency, s.bigWin, kRounding);
}

// The card's outcomes: the jackpot (one in 50000), else a band of the rate draw and a rate within it, else a
// losing card.
Sums catSums(int bet) {
    Sums s;
    const double jackpot = 1.0 / CatRules::kJackpotChance;
    CatPrize top;
    top.win = top.jackpot = true;
    top.winMoney = CatRules::kJackpot;
    top.winRate = static_cast<float>(CatRules::kJackpot) / static_cast<float>(bet);
    s.rtp += jackpot * top.winMoney / bet;
    s.hit += jackpot;
    s.bigWin += CatRules::celebrationFor(top) >= CatCelebration::BigWin ? jackpot : 0;
    for (const cat_rate_band& band : cat_rate_list) {
        const int rates = band.kHigh - band.kLow + 1;
        const double pBand = (1.0 - jackpot) * (band.rHigh - band.rLow + 1) / CatRules::kRateDraws;
        for (int k = band.kLow; k <= band.kHigh; ++k) {
            CatPrize prize;
            prize.win = true;
            prize.winRate = static_cast<float>(k) / 10.f;
            prize.winMoney = CatRules::winMoneyFor(bet, k);
            const double p = pBand / rates;
            s.rtp += p * prize.winMoney / bet;
            s.hit += prize.winMoney > 0 ? p : 0;
            s.bigWin += CatRules::celebrationFor(prize) >= CatCelebration::BigWin ? p : 0;
        }
    }
    return s;
}

TEST(GameOddsTest, TheThreeCatsFiguresAreItsExactSumsAtTheSmallestAndTheTopBet) {
    const game_odds* row = oddsOf(GAME_CAT);
    ASSERT_NE(row, nullptr);
    const Sums low = catSums(CatRules::kBetMin);
    EXPECT_NEAR(row->returnToPlayer, low.rtp, kRounding);
    EXPECT_NEAR(row->hitFrequency, low.hit, kRounding);
    EXPECT_NEAR(row->bigWinFrequency, low.bigWin, kRounding);
    ASSERT_EQ(cat_odds_top_bet, CatRules::kBetMax);
    EXPECT_NEAR(cat_odds_top_return, catSums(CatRules::kBetMax).rtp, kRounding);
}

// Without the steering every line is three independent cells: the return is the mean multiplier of one
// line over its 1000 equally likely contents, stretched by the free spins its scatter lines bring.
TEST(GameOddsTest, The777BaseReturnIsTheSumOverItsLines) {
    double multiplier = 0;
    double scatter = 0;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                const int result = LineRules::judgeLine(a, b, c);
                multiplier += LineRules::lineMultiple(result) / 1000.0;
                int lines[5] = {result, LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN, LINE_NO_WIN};
                scatter += LineRules::freeSpinAward(lines) / 1000.0;
            }
        }
    }
    const double freeSpinsPerSpin = LineRules::kLineCount * scatter; // every line counts for the award
    const game_odds* row = oddsOf(GAME_LINE);
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->returnToPlayer, multiplier / (1.0 - freeSpinsPerSpin), kRounding);
    EXPECT_NEAR(row->returnToPlayer, 353.0 / 895.0, kRounding);
}

// Visits played through the slot's rules with a seeded generator, as the odds tool plays them.
rtp::VisitStats playVisits(const rtp::LineVisitOptions& options, int visits, uint64_t seed) {
    rtp::Generator generator;
    RandomCreator::setThreadDrawSource(&rtp::Generator::draw, &generator);
    rtp::VisitStats stats;
    for (int visit = 0; visit < visits; ++visit) {
        generator.seed(seed, static_cast<uint64_t>(visit));
        stats.add(rtp::playLineVisit(options));
    }
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    return stats;
}

void expectInside(const char* what, double figure, const rtp::Estimate& e) {
    EXPECT_TRUE(figure >= e.low && figure <= e.high)
        << what << ": the table says " << figure << ", the rules give " << e.value << " [" << e.low << ", "
        << e.high << "]";
}

TEST(GameOddsTest, The777SharesAndItsSteeredVisitsLieInTheirIntervals) {
    const game_odds* row = oddsOf(GAME_LINE);
    ASSERT_NE(row, nullptr);

    // The base game's shares per spin, free spins included, at five lines.
    const rtp::VisitStats base = playVisits({100, line_odds_bet, line_odds_lines, false}, 3000, 1);
    expectInside("a spin pays", row->hitFrequency, base.ratio(rtp::kHits, rtp::kSpins, rtp::kZ99));
    const double bigShare =
        (base.total(rtp::kBigWins) + base.total(rtp::kMegaWins)) / base.total(rtp::kSpins);
    const rtp::Estimate bigWins = base.ratio(rtp::kBigWins, rtp::kSpins, rtp::kZ99);
    const rtp::Estimate megaWins = base.ratio(rtp::kMegaWins, rtp::kSpins, rtp::kZ99);
    // Both forms of the pop-up: the two intervals side by side are a wider one for their sum.
    expectInside("the big-win pop-up", row->bigWinFrequency,
                 {bigShare, bigWins.low + megaWins.low, bigWins.high + megaWins.high});
    expectInside("the base return", row->returnToPlayer, base.ratio(rtp::kWin, rtp::kStake, rtp::kZ99));

    // The steering, as the page tells it: short and long visits.
    const rtp::VisitStats shortVisits =
        playVisits({line_odds_short_visit, line_odds_bet, line_odds_lines, true}, 20000, 2);
    expectInside("a short visit's return", line_odds_short_return,
                 shortVisits.ratio(rtp::kWin, rtp::kStake, rtp::kZ99));
    const rtp::VisitStats longVisits =
        playVisits({line_odds_long_visit, line_odds_bet, line_odds_lines, true}, 400, 3);
    expectInside("a long visit's return", line_odds_long_return,
                 longVisits.ratio(rtp::kWin, rtp::kStake, rtp::kZ99));
}

} // namespace
