// What the odds tools and the line-flow benchmark share: the 99 % quantile, the seeded generators that
// feed the game's draws, intervals of proportions and means, the raw moments of a return, and the
// reading of whole-number options.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace rtp {

constexpr double kZ99 = 2.5758293035489004; // two-sided 99 % normal quantile

// One step of splitmix64 on the state x.
uint64_t splitmix64(uint64_t& x);

// xoshiro256**, seeded through splitmix64 from (seed, stream): one stream per visit or chunk, so a run's
// figures do not depend on the number of threads.
struct Generator {
    uint64_t s[4] = {};

    void seed(uint64_t seed, uint64_t stream);
    uint64_t next();
    // Unbiased low ... high by multiply-and-reject on 32 bits; the context is the generator. Shaped for
    // RandomCreator::setThreadDrawSource.
    static int draw(void* context, int low, int high);
};

// A figure with its interval.
struct Estimate {
    double value = 0;
    double low = 0;
    double high = 0;
};

// A proportion's normal-approximation interval at the quantile z (none to speak of at 0 or 1).
Estimate normalProportion(double hits, double n, double z);
// A proportion's Wilson interval at the quantile z (sound also for rare events).
Estimate wilsonProportion(uint64_t count, uint64_t n, double z);
// The mean of n values from their sum and sum of squares, with its normal interval at the quantile z.
Estimate normalMean(double sum, double squares, uint64_t n, double z);

// Raw moments of per-play returns, for the mean and the spread of the standard deviation.
struct Moments {
    double sum = 0, sum2 = 0, sum3 = 0, sum4 = 0;

    void add(double x) {
        sum += x;
        sum2 += x * x;
        sum3 += x * x * x;
        sum4 += x * x * x * x;
    }
    // The fourth central moment of n values about their mean m, from the raw moments.
    double fourthCentral(double n, double m) const {
        return sum4 / n - 4 * m * sum3 / n + 6 * m * m * sum2 / n - 3 * m * m * m * m;
    }
};

// A whole number, also written as 1e8, of at most max; false for anything else.
bool parseNumber(const char* text, uint64_t& out, double max = 1e18);

// The value after option argv[i], a whole number from min to max: steps i over it, or says what the option
// needs on stderr ("tool: --x needs a whole number from min to max") and returns false.
bool wholeValue(const char* tool, int argc, char** argv, int& i, uint64_t& out, uint64_t min, uint64_t max);

// Says on stderr that arg is not an option of the tool and prints its usage there.
void unknownOption(const char* tool, const std::string& arg, void (*usage)(FILE*));

// Reads the options every threaded tool takes at argv[i]: --seed X, --threads T (1 to 1024), --quiet and
// --help (its usage on stdout, and exit). Anything else is said to be unknown, with the usage on stderr.
// Returns false for a bad value or an unknown option.
bool runOption(const char* tool, int argc, char** argv, int& i, uint64_t& seed, int& threads, bool& quiet,
               void (*usage)(FILE*));

// The number of worker threads: the one asked for, or every core when 0.
int threadsOrCores(int threads);

// "label  value  [low, high]  note" with five decimals, the line of a figure with its interval.
void printEstimate(const char* label, const Estimate& e, const char* note);

} // namespace rtp
