// rtp-wheel: the lucky wheel's odds at one bet. Exact figures summed over the eight sectors' chances
// (the target draw's table, and the game's shipped draws with their remainder bias), checked against a
// simulation of plays through the game's own draw code (LuckySpinRules, RandomCreator with its minimal
// standard generator) fed by a seeded entropy source, with 99 % intervals.
//
// A play's return is its prize / bet. Figures: return to player, hit frequency (any prize), wins above
// the stake, the lucky-win sound (above x1), the big-win pop-up (x5 and x10) and its news form (x10), and
// the standard deviation of a play's return.
#include "LuckySpinRules.h"
#include "RandomCreator.h"
#include "RtpTools.h"
#include "WheelOdds.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using rtp::kZ99;

// The defaults are repeated in the usage text, so both have to change together.
struct Options {
    uint64_t plays = 10000000;
    int bet = 100;
    uint64_t seed = 1;
};

void usage(FILE* out) {
    std::fprintf(out, "usage: rtp-wheel [options]\n"
                      "  --plays N   plays to simulate (default 10000000)\n"
                      "  --bet B     the bet, 100 to 1000 in steps of 100 (default 100)\n"
                      "  --seed X    seed of the simulated entropy (default 1)\n");
}

// Takes plain decimal digits only. The strspn test refuses signs and spaces, which strtoull would
// accept ("-1" would wrap to a huge value), and at most 18 digits keep the number below 2^64, so
// the conversion can't overflow. On failure out keeps its old value.
bool parseWhole(const char* text, uint64_t& out) {
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 18) {
        return false;
    }
    out = std::strtoull(text, nullptr, 10);
    return true;
}

// Every option but help takes a value, so a round of the loop uses up two arguments. A repeated
// option overwrites the earlier one. A false return means the message and the usage are already
// printed.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        uint64_t v = 0;
        // Read before the option is known; when no number follows, v stays 0 and the branches that
        // need a value fall through to the error.
        const bool hasValue = i + 1 < argc && parseWhole(argv[i + 1], v);
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--plays" && hasValue && v >= 1000 && v <= 100000000000ull) {
            // The lower limit also keeps the later divisions by the number of plays away from
            // zero.
            o.plays = v;
        } else if (arg == "--bet" && hasValue && v >= LuckySpinRules::kBetMin &&
                   v <= LuckySpinRules::kBetMax && v % LuckySpinRules::kBetStep == 0) {
            o.bet = static_cast<int>(v);
        } else if (arg == "--seed" && hasValue) {
            o.seed = v;
        } else {
            std::fprintf(stderr, "rtp-wheel: bad option or value: %s%s%s\n", arg.c_str(),
                         i + 1 < argc ? " " : "", i + 1 < argc ? argv[i + 1] : "");
            usage(stderr);
            return false;
        }
        // Steps over the value just used.
        ++i;
    }
    return true;
}

// Raw tallies of a run. Each play adds one to exactly one sector, so the sectors sum to plays,
// while the other counters overlap: a play paying more than the bet counts in both hits and
// overStake.
struct Simulation {
    uint64_t plays = 0;
    uint64_t sectors[8] = {};
    uint64_t hits = 0, overStake = 0, lucky = 0, big = 0, mega = 0;
    rtp::Moments moments; // of prize / bet
};

// The aiming offset is drawn and dropped: it has no part in the prize, but keeps the sequence of
// draws that of a real play.
Simulation simulate(const Options& o) {
    uint64_t state = o.seed;
    // The source holds a reference to the local state, so it must not outlive this function.
    RandomCreator::setEntropySource([&state] { return static_cast<uint32_t>(rtp::splitmix64(state) >> 32); });
    Simulation s;
    for (uint64_t i = 0; i < o.plays; ++i) {
        // As the screen does at the press: the target, then the aiming offset and its side.
        const int sector = LuckySpinRules::drawBingoIndex();
        (void)LuckySpinRules::drawAimOffset();
        const int prize = LuckySpinRules::sectorPrize(sector, o.bet);
        const double x = static_cast<double>(prize) / o.bet;
        ++s.sectors[sector];
        // The comparisons add 0 or 1. These conditions have to match those in exactFigures, or the
        // two sides would measure different things. A prize of 100 at bet 100, for instance, is a
        // hit but not above the stake.
        s.hits += prize > 0;
        s.overStake += prize > o.bet;
        s.lucky += LuckySpinRules::playsLuckyWin(sector);
        s.big += LuckySpinRules::opensBigWin(sector) && prize > 100;
        s.mega += LuckySpinRules::isMegaWin(sector) && prize > 100;
        s.moments.add(x);
    }
    s.plays = o.plays;
    // Taken out before state goes out of scope; a later draw would otherwise read a dead variable.
    RandomCreator::setEntropySource(nullptr);
    return s;
}

using Interval = rtp::Estimate;

Interval proportion(uint64_t count, uint64_t n) {
    return rtp::normalProportion(static_cast<double>(count), static_cast<double>(n), kZ99);
}

Interval mean(const Simulation& s) {
    return rtp::normalMean(s.moments.sum, s.moments.sum2, s.plays, kZ99);
}

// The spread: the sample variance's interval through its own spread (the fourth central moment), then
// square roots.
Interval spread(const Simulation& s) {
    // Example: returns of 0 in three plays of four and 4 in the fourth give m = 1, var = 4 - 1 = 3
    // and m4 = 21. With n = 10000, half is about 2.576 * sqrt(12 / 10000) = 0.089, so the
    // deviation 1.732 gets the interval 1.706 to 1.758.
    const double n = static_cast<double>(s.plays);
    const double m = s.moments.sum / n;
    const double var = s.moments.sum2 / n - m * m;
    const double m4 = s.moments.fourthCentral(n, m);
    // m4 is never below var * var in exact arithmetic, but rounding can push the difference just
    // under zero, where sqrt would give NaN.
    const double half = kZ99 * std::sqrt(std::max(0.0, m4 - var * var) / n);
    return {std::sqrt(var), std::sqrt(std::max(0.0, var - half)), std::sqrt(var + half)};
}

} // namespace

// Exits with 2 for bad options and 0 otherwise, even when the simulation disagrees, so a script
// has to read the last line of the output.
int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        return 2;
    }
    const wheel::SectorChances table = wheel::sectorChances(false);
    const wheel::SectorChances shipped = wheel::sectorChances(true);
    const wheel::Figures exact = wheel::exactFigures(table, o.bet);
    const wheel::Figures exactShipped = wheel::exactFigures(shipped, o.bet);

    const auto started = std::chrono::steady_clock::now();
    const Simulation sim = simulate(o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("rtp-wheel: bet %d, %llu plays simulated through the game's draws (seed %llu), %.1f s\n",
                o.bet, static_cast<unsigned long long>(o.plays), static_cast<unsigned long long>(o.seed),
                seconds);
    std::printf("\n%-7s %5s %6s  %-12s %-14s %s\n", "sector", "rate", "prize", "table", "shipped draws",
                "simulated [99 % interval]");
    std::vector<std::string> disagreements;
    for (int k = 0; k < LuckySpinRules::kSectorCount; ++k) {
        const Interval p = proportion(sim.sectors[k], sim.plays);
        // The simulation runs the game's own draws, so it is held against the shipped chances; the
        // table's are only printed.
        const double want = shipped[static_cast<std::size_t>(k)];
        // Ten decimals make the remainder bias visible: a draw of 0 out of 4 has the chance
        // 1073741822 / 2^32, printed as 0.2499999995 instead of 0.25.
        std::printf("%-7d %5g %6d  %.10f %.10f   %.6f [%.6f, %.6f]\n", k,
                    static_cast<double>(LuckySpinRules::sectorRate(k)), LuckySpinRules::sectorPrize(k, o.bet),
                    table[static_cast<std::size_t>(k)], want, p.value, p.low, p.high);
        if (want < p.low || want > p.high) {
            disagreements.push_back("sector " + std::to_string(k));
        }
    }

    struct Row {
        const char* name;
        double table, shipped;
        Interval simulated;
        const char* note;
    };
    const Row rows[] = {
        {"return to player", exact.rtp, exactShipped.rtp, mean(sim), "coins paid / coins staked"},
        {"hit frequency", exact.hit, exactShipped.hit, proportion(sim.hits, sim.plays),
         "plays paying anything"},
        {"win above the stake", exact.winOverStake, exactShipped.winOverStake,
         proportion(sim.overStake, sim.plays), "plays paying more than the bet"},
        {"lucky-win sound", exact.luckyWin, exactShipped.luckyWin, proportion(sim.lucky, sim.plays),
         "x2 and above"},
        {"big-win pop-up", exact.bigWin, exactShipped.bigWin, proportion(sim.big, sim.plays), "x5 and x10"},
        {"  with news", exact.megaWin, exactShipped.megaWin, proportion(sim.mega, sim.plays),
         "x10 (mega win)"},
        {"sd per play", exact.sd, exactShipped.sd, spread(sim), "of prize / bet"},
    };
    std::printf("\n%-20s %-11s %-14s %-30s\n", "figure", "exact", "shipped draws",
                "simulated [99 % interval]");
    for (const Row& r : rows) {
        std::printf("%-20s %.8f  %.10f   %.6f [%.6f, %.6f]  %s\n", r.name, r.table, r.shipped,
                    r.simulated.value, r.simulated.low, r.simulated.high, r.note);
        if (r.shipped < r.simulated.low || r.shipped > r.simulated.high) {
            disagreements.push_back(r.name);
        }
    }
    // Eight sectors and seven figures make 15 checks, so at 99 % about 0.15 misses a run are
    // expected from chance alone. One name in the list is weak evidence; the same name under
    // several seeds is stronger.
    if (disagreements.empty()) {
        std::printf("\nsimulation agrees on every figure (each exact value inside its 99 %% interval)\n");
    } else {
        std::string list;
        for (const std::string& d : disagreements) {
            list += (list.empty() ? "" : ", ") + d;
        }
        std::printf("\nsimulation disagrees on: %s (outside a 99 %% interval; about one figure in a hundred "
                    "falls outside by chance)\n",
                    list.c_str());
    }
    return 0;
}
