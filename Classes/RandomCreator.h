// RandomCreator: the game's random integers (reel results, wheel stops, banner names, delays).
//
// Every draw takes a fresh value from the system's entropy source, seeds a minimal standard generator
// (x' = 16807 x mod 2^31 - 1) with it and discards the generator afterwards, so no generator state
// survives between draws. The source is the kernel's generator (getrandom; /dev/urandom, opened once and
// kept open, where getrandom is missing), read 256 values at a time: a draw takes the next unused value,
// so it costs no system call of its own, and no value serves two draws (a forked child starts with none
// of its parent's). A source that cannot be opened or read is logged once; the draws then come from the
// clock.
//
// Seams, in the order a draw consults them:
//  - a per-thread draw source (a plain function and its context) that answers every draw of that thread:
//    simulations plug a fast seeded generator in here;
//  - a queue of scripted results: the next draws return these values, in order (game tests);
//  - the entropy source itself can be replaced, to check the algorithm against known values;
//  - a device file can be read instead of the kernel's generator, to see what happens when it cannot be
//    opened or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RandomCreator {
public:
    static RandomCreator* getInstance();

    // 0 ... n - 1 (n > 0): the remainder of one generator value. A non-positive n gives 0 (logged).
    int getRandomByRange(int n);
    // low ... high, both ends included (low <= high): uniform over the range by down-scaling with
    // rejection. low > high gives low (logged).
    int getRandomByRange(int low, int high);

    // The minimal standard generator's steps, exposed for checking: the state a seed gives
    // (seed mod 2^31 - 1, 0 becomes 1) and the next value from a state (1 ... 2^31 - 2).
    static uint32_t seedState(uint32_t seed);
    static uint32_t nextValue(uint32_t& state);

    // --- Seams ---
    // Replaces the entropy source read once per draw; an empty function restores the system's device.
    using EntropySource = std::function<uint32_t()>;
    static void setEntropySource(EntropySource source);
    // Reads the device file at `path` (kept open, a block at a time) instead of the kernel's generator;
    // an empty path restores the kernel's generator. The values not yet drawn and the open device are
    // dropped, and the next draw reads the new source, logging once again if it cannot.
    static void setEntropyDevice(const std::string& path);

    // Appends results for the next draws, returned in order whatever the range asked (a value outside
    // the range asked is logged and wrapped into it). Shared by all threads.
    static void pushScriptedResults(const std::vector<int>& results);
    static void clearScriptedResults();
    static size_t scriptedResultsLeft();

    // Answers every draw made on the calling thread: returns a value in low ... high (both included).
    // Pass nullptr to remove it.
    using DrawSource = int (*)(void* context, int low, int high);
    static void setThreadDrawSource(DrawSource source, void* context);

private:
    RandomCreator() = default;
    uint32_t readEntropy();
    bool takeScripted(int low, int high, int& out);
};
