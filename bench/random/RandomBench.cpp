// Cost of one random draw: RandomCreator::getRandomByRange as the game calls it (the kernel's generator,
// getrandom, read 256 values at a time; a draw takes the next value), beside the same draw with the value
// fetched on its own in each of the ways the game has used or could use: one getrandom call per draw, the
// standard library's "default" device kept open (the game's path before) or opened for each draw, and
// /dev/urandom opened for each draw or kept open and read a block at a time (the game's fallback where
// getrandom is missing). A line spin draws about 120 numbers on the main thread.
#include "RandomCreator.h"

#include "base/Log.h"

#include <benchmark/benchmark.h>
#include <exception>
#include <memory>
#include <random>
#include <string>

#include <sys/random.h>

namespace {

// The game's own path: the kernel's generator, a block at a time.
void BM_GetRandomByRange(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
}
BENCHMARK(BM_GetRandomByRange);

// The game's fallback where getrandom is missing: /dev/urandom kept open, a block at a time.
void BM_GetRandomByRangeUrandomBlocks(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator::setEntropyDevice("/dev/urandom");
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
    RandomCreator::setEntropyDevice("");
}
BENCHMARK(BM_GetRandomByRangeUrandomBlocks);

// One getrandom call for each draw's value.
void BM_GetRandomByRangeGetrandomPerDraw(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator::setEntropySource([] {
        uint32_t value = 0;
        while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        }
        return value;
    });
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
    RandomCreator::setEntropySource(nullptr);
}
BENCHMARK(BM_GetRandomByRangeGetrandomPerDraw);

// A standard-library device kept open, one value read for each draw: with "default", the game's path
// before (skipped where the library does not offer the token).
void BM_GetRandomByRangeDeviceKeptOpen(benchmark::State& state, const char* token) {
    ke::Log::setConsoleEnabled(false);
    std::shared_ptr<std::random_device> device;
    try {
        device = std::make_shared<std::random_device>(token);
        benchmark::DoNotOptimize((*device)());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    RandomCreator::setEntropySource([device] { return static_cast<uint32_t>((*device)()); });
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
    RandomCreator::setEntropySource(nullptr);
}
BENCHMARK_CAPTURE(BM_GetRandomByRangeDeviceKeptOpen, default, "default");
BENCHMARK_CAPTURE(BM_GetRandomByRangeDeviceKeptOpen, dev_urandom, "/dev/urandom");
BENCHMARK_CAPTURE(BM_GetRandomByRangeDeviceKeptOpen, rdrand, "rdrand");

// A standard-library device opened for each draw's value and closed after it (how every draw worked
// first).
void BM_GetRandomByRangeDevicePerDraw(benchmark::State& state, const char* token) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator::setEntropySource([token] {
        std::random_device device(token);
        return static_cast<uint32_t>(device());
    });
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
    RandomCreator::setEntropySource(nullptr);
}
BENCHMARK_CAPTURE(BM_GetRandomByRangeDevicePerDraw, default, "default");
BENCHMARK_CAPTURE(BM_GetRandomByRangeDevicePerDraw, dev_urandom, "/dev/urandom");

// One line spin's worth of draws through the game's path.
void BM_LineSpinDraws(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        for (int i = 0; i < 120; ++i) {
            benchmark::DoNotOptimize(random->getRandomByRange(0, 9));
        }
    }
}
BENCHMARK(BM_LineSpinDraws)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
