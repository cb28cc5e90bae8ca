// Frame-step cost of the engine core: a scene of N nodes, each running a repeat-forever sequence
// (move, scale, fade, delay, move back, scale back, fade back, callback), stepped headless at 60 frames
// per second. Beside it the floor: a plain loop that advances N structs through the same eight steps with
// the same durations and no engine at all, so the engine's own overhead reads as a ratio. Reports the time
// per frame, per node, the process's peak resident memory, and at the end each count's ratio to its floor.
#include "action/Actions.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

float stepDuration(int i) {
    return 0.1f + 0.001f * static_cast<float>(i % 50);
}

void buildScene(int nodes, long* callbacks) {
    ke::Director* director = ke::Director::getInstance();
    director->reset();
    ke::Scene* scene = ke::Scene::create();
    for (int i = 0; i < nodes; ++i) {
        ke::Node* node = ke::Node::create();
        node->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 1136));
        scene->addChild(node, i % 7);
        float d = stepDuration(i);
        node->runAction(ke::RepeatForever::create(ke::Sequence::create(
            ke::MoveBy::create(d, ke::Vec2(10, 0)), ke::ScaleTo::create(d, 1.2f), ke::FadeTo::create(d, 100),
            ke::DelayTime::create(d), ke::MoveBy::create(d, ke::Vec2(-10, 0)), ke::ScaleTo::create(d, 1.f),
            ke::FadeTo::create(d, 255), ke::CallFunc::create([callbacks] { ++*callbacks; }))));
    }
    director->runWithScene(scene);
    director->mainLoop(0.f); // drain the pool: the scene now holds everything
}

void BM_FrameStep(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    const int nodes = static_cast<int>(state.range(0));
    long callbacks = 0;
    buildScene(nodes, &callbacks);
    ke::Director* director = ke::Director::getInstance();
    for (auto _ : state) {
        director->mainLoop(1.f / 60.f);
    }
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["callbacks_per_frame"] =
        benchmark::Counter(static_cast<double>(callbacks) / static_cast<double>(state.iterations()));
    state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
    director->reset();
}

// The floor: what the frame step does for a node, written as a plain loop over plain structs. Each struct
// holds what a node's sequence changes (position, scale, opacity) and where it is in its eight steps; a
// step interpolates from the value it started at to its end value, the callback step counts and is over
// at once, and time left over from a finished step runs on into the next one, as the engine's does.
struct Floor {
    float x, y, scale;
    float opacity;
    float duration;
    float elapsed;
    int step;
    float from; // the changed value when the step began
};

void beginStep(Floor& f) {
    switch (f.step) {
    case 0:
    case 4:
        f.from = f.x;
        break;
    case 1:
    case 5:
        f.from = f.scale;
        break;
    case 2:
    case 6:
        f.from = f.opacity;
        break;
    default:
        break;
    }
}

void applyStep(Floor& f, float t) {
    switch (f.step) {
    case 0:
        f.x = f.from + 10.f * t;
        break;
    case 1:
        f.scale = f.from + (1.2f - f.from) * t;
        break;
    case 2:
        f.opacity = f.from + (100.f - f.from) * t;
        break;
    case 4:
        f.x = f.from - 10.f * t;
        break;
    case 5:
        f.scale = f.from + (1.f - f.from) * t;
        break;
    case 6:
        f.opacity = f.from + (255.f - f.from) * t;
        break;
    default: // 3: delay
        break;
    }
}

void advance(std::vector<Floor>& all, float dt, long& callbacks) {
    for (Floor& f : all) {
        f.elapsed += dt;
        while (f.elapsed >= f.duration) {
            applyStep(f, 1.f);
            f.elapsed -= f.duration;
            f.step = (f.step + 1) % 8;
            if (f.step == 7) { // the callback: no duration
                ++callbacks;
                f.step = 0;
            }
            beginStep(f);
        }
        applyStep(f, f.elapsed / f.duration);
    }
}

void BM_FloorStep(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    std::vector<Floor> all(static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
        Floor& f = all[static_cast<std::size_t>(i)];
        f = Floor{static_cast<float>(i % 640),
                  static_cast<float>(i % 1136),
                  1.f,
                  255.f,
                  stepDuration(i),
                  0.f,
                  0,
                  0.f};
        beginStep(f);
    }
    long callbacks = 0;
    for (auto _ : state) {
        advance(all, 1.f / 60.f, callbacks);
        benchmark::DoNotOptimize(all.data());
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["callbacks_per_frame"] =
        benchmark::Counter(static_cast<double>(callbacks) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_FrameStep)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorStep)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Prints as usual, then each node count's engine time over its floor's (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") {
                continue;
            }
            bool engine = name.rfind("BM_FrameStep/", 0) == 0;
            bool floor = name.rfind("BM_FloorStep/", 0) == 0;
            if (!engine && !floor) {
                continue;
            }
            std::string count = name.substr(name.find('/') + 1);
            count = count.substr(0, count.find('_'));
            auto& slot = engine ? engine_[count] : floor_[count];
            if (aggregate || !slot.fromAggregate) {
                slot.seconds = run.GetAdjustedRealTime();
                slot.fromAggregate = aggregate;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [count, engine] : engine_) {
            auto floor = floor_.find(count);
            if (floor != floor_.end() && floor->second.seconds > 0) {
                std::printf(
                    "frame step of %s nodes: %.2f x its floor (engine %.1f us, floor %.1f us a frame)\n",
                    count.c_str(), engine.seconds / floor->second.seconds, engine.seconds,
                    floor->second.seconds);
            }
        }
    }

private:
    struct Figure {
        double seconds = 0;
        bool fromAggregate = false;
    };
    std::map<std::string, Figure> engine_, floor_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
