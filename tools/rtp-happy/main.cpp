// rtp-happy: the odds of the happy slot, exactly and by simulation.
//
// Exact: every face the draw can show with its chance (HappySlotRules::outcomes, each random draw taken as
// uniform on its range, and once more with the chances of the game's own generator), summed into the return
// to player of a paid spin (prize / 555), the hit frequency, the share of spins that set off the lamp, the
// big-win pop-up and the mega win, and the standard deviation of one spin's return. Simulated: N spins drawn
// by the game's own HappySlotRules:: drawDigits, with 99 % confidence intervals; each exact figure is checked
// against its interval.
//
// Draws come from a seeded generator plugged into the game's random numbers (fast and repeatable), or
// with --system-random from the game's own generator on the system's entropy, as the game plays.
// Exit status: 0 when every exact figure lies in its interval, 1 when one does not, 2 for a bad option.
#include "HappySlotRules.h"
#include "RandomCreator.h"
#include "RtpTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using rtp::kZ99;
constexpr double kStake = HappySlotRules::kSpinCost;

// A 64-bit generator seeded through splitmix64; draws low ... high by rejection, without bias.
struct SeededDraws {
    uint64_t state;

    explicit SeededDraws(uint64_t seed) : state(seed) {}

    uint64_t next() { return rtp::splitmix64(state); }

    static int draw(void* context, int low, int high) {
        auto* self = static_cast<SeededDraws*>(context);
        const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
        const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
        uint64_t v = self->next();
        while (v >= limit) {
            v = self->next();
        }
        return static_cast<int>(low + static_cast<int64_t>(v % range));
    }
};

// The chances of the game's own draws. A draw seeds the minimal standard generator with one 32-bit entropy
// value and takes its first value v: the seed is taken modulo 2^31 - 1 and 0 becomes 1, so every v in
// 1 ... 2^31 - 2 comes from two entropy values, except v = 16807 (states 0 and 1) from six. The one-bound
// form is v mod n; the two-bound form scales v - 1 down and rejects the top values, drawing again from the
// same generator.
struct ShippedDraws : HappySlotRules::DrawChances {
    static constexpr uint64_t kModulus = 2147483647;  // 2^31 - 1
    static constexpr uint64_t kValues = kModulus - 1; // v = 1 ... 2^31 - 2
    static constexpr uint64_t kDoubled = 16807;       // the value of states 0 and 1
    static constexpr double kEntropyValues = 4294967296.0;

    std::vector<double> ofRange(int n) const override {
        const uint64_t un = static_cast<uint64_t>(n);
        std::vector<double> w(un);
        for (uint64_t x = 0; x < un; ++x) {
            const uint64_t count = kValues / un + (x >= 1 && x <= kValues % un ? 1 : 0);
            w[x] = 2.0 * static_cast<double>(count);
        }
        w[kDoubled % un] += 4.0;
        for (double& c : w) {
            c /= kEntropyValues;
        }
        return w;
    }

    std::vector<double> ofRange(int low, int high) const override {
        const uint64_t k = static_cast<uint64_t>(high - low + 1);
        const uint64_t span = kValues - 1; // r = v - 1 runs 0 ... span
        const uint64_t scale = span / k;
        const uint64_t limit = k * scale;
        std::vector<double> w(k, 2.0 * static_cast<double>(scale));
        if (kDoubled - 1 < limit) {
            w[(kDoubled - 1) / scale] += 4.0;
        }
        for (uint64_t r = limit; r <= span; ++r) {
            uint64_t v = r + 1;
            do {
                v = v * 16807 % kModulus;
            } while (v - 1 >= limit);
            w[(v - 1) / scale] += 2.0;
        }
        for (double& c : w) {
            c /= kEntropyValues;
        }
        return w;
    }
};

// What one spin counts towards: its return in stakes and the events the figures count.
enum Event { kHit, kAboveStake, kLamp, kBigWin, kMegaWin, kPopUp, kEventCount };
const char* const kEventNames[kEventCount] = {"hit frequency",          "above the stake",
                                              "lamp (556 and up)",      "big win (656 - 999)",
                                              "mega win (1000 and up)", "big-win pop-up (656 up)"};
const char* const kEventNotes[kEventCount] = {
    "spins that pay anything",     "spins that pay more than 555",     "the lamp's celebration",
    "the big-win pop-up, no news", "the pop-up with its news message", "either form of the pop-up",
};

void eventsOf(int prize, bool (&out)[kEventCount]) {
    using C = HappySlotRules::Celebration;
    const C c = HappySlotRules::celebrationOf(prize);
    out[kHit] = prize > 0;
    out[kAboveStake] = prize > HappySlotRules::kSpinCost;
    out[kLamp] = c != C::None;
    out[kBigWin] = c == C::BigWin;
    out[kMegaWin] = c == C::MegaWin;
    out[kPopUp] = c == C::BigWin || c == C::MegaWin;
}

struct Options {
    uint64_t spins = 10000000;
    uint64_t seed = 1;
    bool systemRandom = false;
};

void usage(FILE* out) {
    std::fprintf(out, "usage: rtp-happy [options]\n"
                      "  --spins N        simulated paid spins (default 10000000)\n"
                      "  --seed X         seed of the simulation (default 1)\n"
                      "  --system-random  draw as the game does, from the system's entropy (slower)\n");
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--spins" || arg == "--seed") {
            uint64_t v = 0;
            const uint64_t min = arg == "--spins" ? 2 : 0;
            if (i + 1 >= argc || !rtp::parseNumber(argv[i + 1], v, 1e15) || v < min) {
                std::fprintf(stderr, "rtp-happy: %s needs a whole number from %llu up\n", arg.c_str(),
                             static_cast<unsigned long long>(min));
                return false;
            }
            (arg == "--spins" ? o.spins : o.seed) = v;
            ++i;
        } else if (arg == "--system-random") {
            o.systemRandom = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            rtp::unknownOption("rtp-happy", arg, usage);
            return false;
        }
    }
    return true;
}

using Interval = rtp::Estimate;

bool report(const char* label, double exact, const Interval& simulated, const char* note, int digits) {
    // A figure the simulation cannot vary (every spin hits) agrees when it is the same to the last digit.
    const double slack = 1e-12;
    const bool agrees = exact >= simulated.low - slack && exact <= simulated.high + slack;
    std::printf("%-24s %.*f  %.*f  [%.*f, %.*f]  %s  %s\n", label, digits, exact, digits, simulated.value,
                digits, simulated.low, digits, simulated.high, agrees ? "agrees" : "DISAGREES", note);
    return agrees;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        return 2;
    }

    // Exact sums over the faces.
    const std::vector<HappySlotRules::Outcome> faces = HappySlotRules::outcomes();
    double mean = 0, meanSq = 0;
    double exactEvents[kEventCount] = {};
    for (const HappySlotRules::Outcome& face : faces) {
        const double x = face.prize / kStake;
        mean += face.chance * x;
        meanSq += face.chance * x * x;
        bool events[kEventCount];
        eventsOf(face.prize, events);
        for (int e = 0; e < kEventCount; ++e) {
            exactEvents[e] += events[e] ? face.chance : 0;
        }
    }
    const double exactSd = std::sqrt(meanSq - mean * mean);
    double shippedMean = 0;
    for (const HappySlotRules::Outcome& face : HappySlotRules::outcomes(ShippedDraws())) {
        shippedMean += face.chance * face.prize / kStake;
    }

    // The simulation.
    SeededDraws generator(o.seed);
    if (!o.systemRandom) {
        RandomCreator::setThreadDrawSource(&SeededDraws::draw, &generator);
    }
    rtp::Moments moments;
    double counts[kEventCount] = {};
    for (uint64_t i = 0; i < o.spins; ++i) {
        int digits[HappySlotRules::kReelCount];
        HappySlotRules::drawDigits(digits);
        const int prize = HappySlotRules::prizeOf(digits);
        const double x = prize / kStake;
        moments.add(x);
        bool events[kEventCount];
        eventsOf(prize, events);
        for (int e = 0; e < kEventCount; ++e) {
            counts[e] += events[e] ? 1 : 0;
        }
    }
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    const double n = static_cast<double>(o.spins);
    const double simMean = moments.sum / n;
    const double simVar = (moments.sum2 - n * simMean * simMean) / (n - 1);
    const double simSd = std::sqrt(simVar);
    // The fourth central moment from the raw ones (returns stay below 20 stakes, so this keeps its digits).
    const double m4 = moments.fourthCentral(n, simMean);
    // The sample variance's spread, (m4 - var^2) / n, carried to the standard deviation by the delta
    // method.
    const double sdHalf = kZ99 * std::sqrt(std::max(0.0, m4 - simVar * simVar) / n) / (2 * simSd);
    const double meanHalf = kZ99 * simSd / std::sqrt(n);

    std::printf("rtp-happy: a paid spin of %d coins; exact sums over the %zu faces the draw shows, and %llu "
                "simulated spins (%s)\n",
                HappySlotRules::kSpinCost, faces.size(), static_cast<unsigned long long>(o.spins),
                o.systemRandom ? "the system's entropy, as the game draws"
                               : ("seeded generator, seed " + std::to_string(o.seed)).c_str());
    std::printf("%-24s %-7s  %-7s  %-18s  %-6s  %s\n", "", "exact", "sim.", "99 % interval", "", "");
    bool all = true;
    all &= report("return to player", mean, {simMean, simMean - meanHalf, simMean + meanHalf},
                  "mean prize / stake", 5);
    std::printf("%-24s %.3f coins a spin (the day's free spin is worth as much)\n", "  mean prize",
                mean * kStake);
    std::printf("%-24s %.10f for the game's own draws (remainder and seeding bias: %+.1e)\n",
                "  shipped draws", shippedMean, shippedMean - mean);
    for (int e = 0; e < kEventCount; ++e) {
        all &= report(kEventNames[e], exactEvents[e], rtp::normalProportion(counts[e], n, kZ99),
                      kEventNotes[e], 5);
    }
    all &= report("sd per spin", exactSd, {simSd, simSd - sdHalf, simSd + sdHalf},
                  "of one spin's return, in stakes", 5);
    return all ? 0 : 1;
}
