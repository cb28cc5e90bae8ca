// Statistics over visits of the 777 line slot (rtp-line, bench-line-flow).
//
// Spins within a visit are not independent (the catch-up rule looks at the visit's totals), but visits
// are. So every figure is a ratio of visit totals, and its confidence interval comes from the spread of
// those totals between visits (ratio estimators with the delta method).
#pragma once

#include "RtpTools.h"

#include <array>
#include <cstdint>

namespace rtp {

// The totals one visit contributes.
enum Var {
    kStake,        // coins staked
    kWin,          // coins won (free spins included)
    kSpins,        // spins played, paid and free
    kHits,         // spins with a coin win
    kPaidHits,     // paid spins with a coin win
    kScatterSpins, // spins that awarded free spins
    kPaidSpins,    // paid spins = sequences (a paid spin and the free spins it led to)
    kSeqReturn,    // sum over sequences of (sequence win / sequence stake)
    kSeqReturnSq,  // sum over sequences of its square
    kFreeSpins,    // free spins played
    kForced,       // spins whose result the catch-up rule forced
    kForcedSeven,  // ... onto a seven pattern
    kBigWins,      // spins whose best active line paid x7 or x8
    kMegaWins,     // spins whose best active line paid x100
    kVarCount
};

using Visit = std::array<double, kVarCount>;

// Sums and cross products of visit totals.
class VisitStats {
public:
    void add(const Visit& v);
    void merge(const VisitStats& other);

    uint64_t visits() const { return n_; }
    long double total(Var v) const { return sum_[v]; }

    // sum(num) / sum(den) with its interval at the two-sided normal quantile z.
    Estimate ratio(Var num, Var den, double z) const;
    // The standard deviation of one sequence's return, from kSeqReturn, kSeqReturnSq and kPaidSpins.
    Estimate sequenceSd(double z) const;
    // Standard deviation between visits of a per-visit ratio (num / den of the same visit), for a
    // constant denominator.
    double visitSd(Var num, Var den) const;

private:
    // Variance (between visits) of sum_i a_i * X_i.
    long double combinationVariance(const std::array<long double, kVarCount>& a) const;

    uint64_t n_ = 0;
    std::array<long double, kVarCount> sum_{};
    std::array<std::array<long double, kVarCount>, kVarCount> cross_{};
};

} // namespace rtp
