/*
 * Plays one visit and returns its totals. playLineVisit runs the paid spins in order and plays out
 * the free spins of each before the next, while playSpin adds every spin's counts to the same
 * array. The running bet and win totals go by reference through all of these spins, so the order
 * of spins matters to the catch-up rule.
 */
#include "LineVisit.h"

#include "LineRules.h"

#include <cstdint>

namespace rtp {

namespace {

struct SpinOutcome {
    int win;
    int award; // free spins awarded
};

// One spin as the screen plays it: draw, judge, settle.
SpinOutcome playSpin(const LineVisitOptions& o, bool isFree, int64_t& totalBet, int64_t& totalWin, Visit& v) {
    int resultFruits[3][3];
    int lineResults[5];
    // The draw comes before settleSpin gets the totals, so it rests on earlier spins only; without
    // catch-up it is given zeros.
    const LineRules::DrawKind kind = o.catchUp
                                         ? LineRules::createResultMartrix(resultFruits, totalBet, totalWin)
                                         : LineRules::createResultMartrix(resultFruits, 0, 0);
    LineRules::checkResultMartrix(resultFruits, lineResults, false);
    const LineRules::Settlement s =
        LineRules::settleSpin(lineResults, o.lines, o.bet, isFree, totalBet, totalWin);
    const int award = LineRules::freeSpinAward(lineResults);
    v[kStake] += s.stake;
    v[kWin] += s.winMoney;
    v[kSpins] += 1;
    v[kHits] += s.winMoney > 0 ? 1 : 0;
    v[kPaidHits] += !isFree && s.winMoney > 0 ? 1 : 0;
    v[kScatterSpins] += award > 0 ? 1 : 0;
    v[kFreeSpins] += isFree ? 1 : 0;
    v[kForced] += kind != LineRules::DrawKind::Random ? 1 : 0;
    v[kForcedSeven] += kind == LineRules::DrawKind::ForcedSeven ? 1 : 0;
    v[kBigWins] += (s.maxLineMultiple == 7 || s.maxLineMultiple == 8) ? 1 : 0;
    v[kMegaWins] += s.maxLineMultiple == 100 ? 1 : 0;
    return {s.winMoney, award};
}

} // namespace

Visit playLineVisit(const LineVisitOptions& o) {
    Visit v{};
    int64_t totalBet = 0;
    int64_t totalWin = 0;
    const double stake = static_cast<double>(o.bet) * o.lines;
    for (int paid = 0; paid < o.visit; ++paid) {
        SpinOutcome first = playSpin(o, false, totalBet, totalWin, v);
        double sequenceWin = first.win;
        int64_t freeTime = first.award;
        while (freeTime > 0) {
            SpinOutcome bonus = playSpin(o, true, totalBet, totalWin, v);
            sequenceWin += bonus.win;
            // Uses up one free spin and adds those it awarded: with 5 left and an award of 3, 7
            // remain.
            freeTime += bonus.award - 1;
        }
        // At bet 100 on 5 lines, a sequence win of 750 gives x = 1.5 and adds 2.25 to the squares.
        const double x = sequenceWin / stake;
        v[kPaidSpins] += 1;
        v[kSeqReturn] += x;
        v[kSeqReturnSq] += x * x;
    }
    return v;
}

} // namespace rtp
