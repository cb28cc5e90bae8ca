// The lucky wheel's odds, exactly: the chance of each sector, from the target draw's table, and the
// figures of one play that follow from them. Two sets of chances: the table's own (r uniform over 0 ... 99,
// the pick uniform over 0 ... 3), and those of the game's shipped draws, where each draw is the remainder of
// the first value of a minimal standard generator seeded from a uniform 32-bit entropy value.
#pragma once

#include <array>
#include <cstdint>

namespace wheel {

using SectorChances = std::array<double, 8>;

// The chance that getRandomByRange(n) returns r, for the shipped generator: seeds s = u mod (2^31 - 1)
// (0 becomes 1) of a uniform u, first value 16807 s mod (2^31 - 1), remainder by n.
double shippedDrawChance(int n, int r);

// The chance of each target sector with draws of the given chances (uniform: every r equally likely).
SectorChances sectorChances(bool shippedDraws);

// The figures of one play at a bet, every play's return being prize / bet.
struct Figures {
    double rtp = 0;          // expected prize / bet
    double hit = 0;          // chance of a prize above 0
    double winOverStake = 0; // chance of a prize above the bet
    double luckyWin = 0;     // chance of the lucky-win sound (above x1)
    double bigWin = 0;       // chance of the big-win pop-up (x5 and x10)
    double megaWin = 0;      // chance of the pop-up with its news (x10)
    double sd = 0;           // standard deviation of prize / bet
};

Figures exactFigures(const SectorChances& chances, int bet);

} // namespace wheel
