// Frame-step cost of the engine core: a scene of N nodes, each running a repeat-forever sequence
// (move, scale, fade, delay, callback), stepped headless at 60 frames per second. Reports the time per
// frame and the process's peak resident memory after the run.
#include "action/Actions.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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

void buildScene(int nodes, long* callbacks) {
    ke::Director* director = ke::Director::getInstance();
    director->reset();
    ke::Scene* scene = ke::Scene::create();
    for (int i = 0; i < nodes; ++i) {
        ke::Node* node = ke::Node::create();
        node->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 1136));
        scene->addChild(node, i % 7);
        float d = 0.1f + 0.001f * static_cast<float>(i % 50);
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
    state.counters["callbacks_per_frame"] =
        benchmark::Counter(static_cast<double>(callbacks) / static_cast<double>(state.iterations()));
    state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
    director->reset();
}

BENCHMARK(BM_FrameStep)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
