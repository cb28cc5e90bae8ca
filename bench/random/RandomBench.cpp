// Cost of one random draw: RandomCreator::getRandomByRange as the game calls it (the system's random
// device opened once and kept open, one fresh value read from it per draw), beside the same draw with the
// device opened anew for its one value and closed after it (how every draw used to work), and beside the
// game's path reading other devices the standard library offers. A line spin draws about 120 numbers on
// the main thread.
#include "RandomCreator.h"

#include "base/Log.h"

#include <benchmark/benchmark.h>
#include <exception>
#include <random>
#include <string>

namespace {

// The game's own path with its own device ("default").
void BM_GetRandomByRange(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
}
BENCHMARK(BM_GetRandomByRange);

// As before: a device opened for each draw's value ("default", or another the library offers).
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

// The game's path with another device kept open (skipped where the library does not offer it).
void BM_GetRandomByRangeWithDevice(benchmark::State& state, const char* token) {
    ke::Log::setConsoleEnabled(false);
    try {
        std::random_device probe(token);
        benchmark::DoNotOptimize(probe());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    RandomCreator::setEntropyDevice(token);
    RandomCreator* random = RandomCreator::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(random->getRandomByRange(97, 122));
    }
    RandomCreator::setEntropyDevice("");
}
BENCHMARK_CAPTURE(BM_GetRandomByRangeWithDevice, dev_urandom, "/dev/urandom");
BENCHMARK_CAPTURE(BM_GetRandomByRangeWithDevice, getentropy, "getentropy");
BENCHMARK_CAPTURE(BM_GetRandomByRangeWithDevice, rdrand, "rdrand");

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
