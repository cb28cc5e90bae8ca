/*
 * Draws seeded random integers, turns counts and sums into estimates with intervals, and reads the
 * options of command-line tools. A Generator must be seeded before use: seed fills its four words
 * through splitmix64, next steps them, and draw maps the result onto a range. Option reading runs
 * from runOption through wholeValue to parseNumber, sharing the index i by reference so that an
 * accepted value is stepped over.
 */
#include "RtpTools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace rtp {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Generator::seed(uint64_t seed, uint64_t stream) {
    // The multiplier is odd, so different streams of one seed start from different x. splitmix64
    // scrambles one-to-one, so at most one word is zero; four zero words would make next return 0
    // for ever.
    uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
    for (uint64_t& word : s) {
        word = splitmix64(x);
    }
}

namespace {
uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

uint64_t Generator::next() {
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

int Generator::draw(void* context, int low, int high) {
    auto* g = static_cast<Generator*>(context);
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    // With low <= high only the full span of int gets here: 2^32 values, which n would truncate to
    // 0. 2^32 divides 2^64, so the remainder has no bias.
    if (range > 0xFFFFFFFFull) {
        return static_cast<int>(low + static_cast<int64_t>(g->next() % range));
    }
    const uint32_t n = static_cast<uint32_t>(range);
    // The product's high half is the offset from low. For 1 to 6, a 32-bit draw of 0x40000000
    // gives 1.5 * 2^32: offset 1, result 2.
    uint64_t m = (g->next() >> 32) * n;
    uint32_t lowBits = static_cast<uint32_t>(m);
    if (lowBits < n) {
        // This is 2^32 mod n, 4 for n = 6. Redrawing low halves below it leaves each offset
        // equally many draws; as it is less than n, the division can wait for the test above.
        const uint32_t threshold = static_cast<uint32_t>(-n) % n;
        while (lowBits < threshold) {
            m = (g->next() >> 32) * n;
            lowBits = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(low + static_cast<int64_t>(m >> 32));
}

Estimate normalProportion(double hits, double n, double z) {
    const double p = hits / n;
    const double half = z * std::sqrt(p * (1 - p) / n);
    return {p, p - half, p + half};
}

Estimate wilsonProportion(uint64_t count, uint64_t n, double z) {
    const double p = static_cast<double>(count) / static_cast<double>(n);
    const double z2n = z * z / static_cast<double>(n);
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half =
        z * std::sqrt(p * (1 - p) / static_cast<double>(n) + z2n / (4 * static_cast<double>(n))) / (1 + z2n);
    return {p, centre - half, centre + half};
}

Estimate normalMean(double sum, double squares, uint64_t n, double z) {
    const double m = sum / static_cast<double>(n);
    // Rounding can push the difference just below zero when the values are all equal, and the root
    // would then be NaN.
    const double var = std::max(0.0, squares / static_cast<double>(n) - m * m);
    const double half = z * std::sqrt(var / static_cast<double>(n));
    return {m, m - half, m + half};
}

bool parseNumber(const char* text, uint64_t& out, double max) {
    if (!text || !*text) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text, &end); // accepts 1e8
    // "nan" fails the floor comparison, since NaN equals nothing, and "inf" fails the max test.
    // out is left alone on failure.
    if (errno != 0 || *end != '\0' || d < 0 || d > max || d != std::floor(d)) {
        return false;
    }
    out = static_cast<uint64_t>(d);
    return true;
}

bool wholeValue(const char* tool, int argc, char** argv, int& i, uint64_t& out, uint64_t min, uint64_t max) {
    // A number that parses but lies outside min to max has already been written to out when this
    // fails; i still points at the option, which the message names.
    if (i + 1 >= argc || !parseNumber(argv[i + 1], out) || out < min || out > max) {
        std::fprintf(stderr, "%s: %s needs a whole number from %llu to %llu\n", tool, argv[i],
                     static_cast<unsigned long long>(min), static_cast<unsigned long long>(max));
        return false;
    }
    ++i;
    return true;
}

void unknownOption(const char* tool, const std::string& arg, void (*usage)(FILE*)) {
    std::fprintf(stderr, "%s: unknown option %s\n", tool, arg.c_str());
    usage(stderr);
}

bool runOption(const char* tool, int argc, char** argv, int& i, uint64_t& seed, int& threads, bool& quiet,
               void (*usage)(FILE*)) {
    const std::string arg = argv[i];
    uint64_t v = 0;
    if (arg == "--seed") {
        return wholeValue(tool, argc, argv, i, seed, 0, ~0ull);
    } else if (arg == "--threads") {
        if (!wholeValue(tool, argc, argv, i, v, 1, 1024)) {
            return false;
        }
        threads = static_cast<int>(v);
    } else if (arg == "--quiet") {
        quiet = true;
    } else if (arg == "--help" || arg == "-h") {
        usage(stdout);
        std::exit(0);
    } else {
        unknownOption(tool, arg, usage);
        return false;
    }
    return true;
}

int threadsOrCores(int threads) {
    // hardware_concurrency may return 0 when the count is unknown.
    return threads != 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void printEstimate(const char* label, const Estimate& e, const char* note) {
    std::printf("%-22s %.5f  [%.5f, %.5f]  %s\n", label, e.value, e.low, e.high, note);
}

} // namespace rtp
