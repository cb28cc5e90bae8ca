/*
 * Accumulates per-visit totals with their cross products and derives ratios and standard
 * deviations from them. add and merge only sum, so each thread can fill its own object and merge
 * it later. The estimators express a figure's error as a weighted sum of visit totals, and
 * combinationVariance gives that sum's variance from the stored products.
 */
#include "VisitStats.h"

#include <cmath>

namespace rtp {

void VisitStats::add(const Visit& v) {
    ++n_;
    for (int i = 0; i < kVarCount; ++i) {
        sum_[i] += v[i];
        // Only j >= i is stored, as the products are symmetric; combinationVariance orders its
        // indices to match.
        for (int j = i; j < kVarCount; ++j) {
            cross_[i][j] += static_cast<long double>(v[i]) * v[j];
        }
    }
}

void VisitStats::merge(const VisitStats& other) {
    n_ += other.n_;
    for (int i = 0; i < kVarCount; ++i) {
        sum_[i] += other.sum_[i];
        for (int j = i; j < kVarCount; ++j) {
            cross_[i][j] += other.cross_[i][j];
        }
    }
}

long double VisitStats::combinationVariance(const std::array<long double, kVarCount>& a) const {
    if (n_ < 2) {
        return 0;
    }
    const long double n = static_cast<long double>(n_);
    long double var = 0;
    for (int i = 0; i < kVarCount; ++i) {
        if (a[i] == 0) {
            continue;
        }
        for (int j = 0; j < kVarCount; ++j) {
            if (a[j] == 0) {
                continue;
            }
            const int lo = i < j ? i : j;
            const int hi = i < j ? j : i;
            // Sample covariance: visits with totals 1 and 3 give (10 - 4 * 4 / 2) / 1 = 2. The
            // loops visit (i, j) and (j, i), so mixed terms count twice, as a variance needs.
            long double cov = (cross_[lo][hi] - sum_[lo] * sum_[hi] / n) / (n - 1);
            var += a[i] * a[j] * cov;
        }
    }
    return var > 0 ? var : 0;
}

Estimate VisitStats::ratio(Var num, Var den, double z) const {
    Estimate e;
    if (n_ == 0 || sum_[den] == 0) {
        return e;
    }
    const long double r = sum_[num] / sum_[den];
    std::array<long double, kVarCount> a{};
    // The error follows the residual num - r * den. Visits (1, 2) and (3, 2) give r = 1, residuals
    // -1 and 1, variance 2, and se = sqrt(2 / 2) / 2 = 0.5. A single visit gets an interval of
    // zero width.
    a[num] += 1;
    a[den] -= r;
    const long double meanDen = sum_[den] / static_cast<long double>(n_);
    const long double se = std::sqrt(combinationVariance(a) / static_cast<long double>(n_)) / meanDen;
    e.value = static_cast<double>(r);
    e.low = static_cast<double>(r - z * se);
    e.high = static_cast<double>(r + z * se);
    return e;
}

Estimate VisitStats::sequenceSd(double z) const {
    Estimate e;
    if (n_ == 0 || sum_[kPaidSpins] == 0) {
        return e;
    }
    const long double m1 = sum_[kSeqReturn] / sum_[kPaidSpins];
    const long double m2 = sum_[kSeqReturnSq] / sum_[kPaidSpins];
    const long double var = m2 - m1 * m1;
    // Equal returns leave no spread, and the error below divides by sd.
    if (var <= 0) {
        return e;
    }
    const long double sd = std::sqrt(var);
    // The estimate's influence per visit: Q - 2 m1 A + (2 m1^2 - m2) P, over 2 sd * mean P.
    std::array<long double, kVarCount> a{};
    a[kSeqReturnSq] = 1;
    a[kSeqReturn] = -2 * m1;
    a[kPaidSpins] = 2 * m1 * m1 - m2;
    const long double meanP = sum_[kPaidSpins] / static_cast<long double>(n_);
    const long double se =
        std::sqrt(combinationVariance(a) / static_cast<long double>(n_)) / (2 * sd * meanP);
    e.value = static_cast<double>(sd);
    e.low = static_cast<double>(sd - z * se);
    e.high = static_cast<double>(sd + z * se);
    return e;
}

double VisitStats::visitSd(Var num, Var den) const {
    if (n_ < 2 || sum_[den] == 0) {
        return 0;
    }
    std::array<long double, kVarCount> a{};
    a[num] = 1;
    const long double meanDen = sum_[den] / static_cast<long double>(n_);
    // Not divided by n_: this is the spread of single visits, not the error of their mean.
    return static_cast<double>(std::sqrt(combinationVariance(a)) / meanDen);
}

} // namespace rtp
