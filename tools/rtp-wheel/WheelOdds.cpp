#include "WheelOdds.h"

#include "LuckySpinRules.h"

#include <cmath>

namespace wheel {

namespace {

constexpr uint64_t kModulus = 2147483647ull; // 2^31 - 1
constexpr uint64_t kFirstOfStateOne = 16807; // the first value of the state 1

// How many of 1 ... kModulus - 1 leave the remainder r by n.
uint64_t valuesWithRemainder(uint64_t n, uint64_t r) {
    const uint64_t last = kModulus - 1;
    if (r == 0) {
        return last / n;
    }
    return r > last ? 0 : (last - r) / n + 1;
}

} // namespace

double shippedDrawChance(int n, int r) {
    // 2^32 seeds = 2 (2^31 - 1) + 2: the states 0 and 1 come from three seeds each, every other state from
    // two; the state 0 is taken as 1, so the state 1 has six seeds. Each state gives one value.
    const uint64_t un = static_cast<uint64_t>(n);
    const uint64_t ur = static_cast<uint64_t>(r);
    uint64_t seeds = 2 * valuesWithRemainder(un, ur);
    if (kFirstOfStateOne % un == ur) {
        seeds += 4;
    }
    return static_cast<double>(seeds) / 4294967296.0;
}

SectorChances sectorChances(bool shippedDraws) {
    SectorChances chances{};
    const int range = LuckySpinRules::kDrawRange;
    for (int r = 0; r < range; ++r) {
        const double pr = shippedDraws ? shippedDrawChance(range, r) : 1.0 / range;
        if (r < 25) {
            chances[static_cast<std::size_t>(LuckySpinRules::bingoIndexFor(r, 0))] += pr;
            continue;
        }
        for (int pick = 0; pick < 4; ++pick) {
            const double pp = shippedDraws ? shippedDrawChance(4, pick) : 0.25;
            chances[static_cast<std::size_t>(LuckySpinRules::bingoIndexFor(r, pick))] += pr * pp;
        }
    }
    return chances;
}

Figures exactFigures(const SectorChances& chances, int bet) {
    Figures f;
    double squares = 0;
    for (int k = 0; k < LuckySpinRules::kSectorCount; ++k) {
        const double p = chances[static_cast<std::size_t>(k)];
        const int prize = LuckySpinRules::sectorPrize(k, bet);
        const double x = static_cast<double>(prize) / bet;
        f.rtp += p * x;
        squares += p * x * x;
        f.hit += prize > 0 ? p : 0;
        f.winOverStake += prize > bet ? p : 0;
        f.luckyWin += LuckySpinRules::playsLuckyWin(k) ? p : 0;
        // The pop-up opens for the big sectors' wins above 100 coins.
        f.bigWin += LuckySpinRules::opensBigWin(k) && prize > 100 ? p : 0;
        f.megaWin += LuckySpinRules::isMegaWin(k) && prize > 100 ? p : 0;
    }
    f.sd = std::sqrt(std::max(0.0, squares - f.rtp * f.rtp));
    return f;
}

} // namespace wheel
