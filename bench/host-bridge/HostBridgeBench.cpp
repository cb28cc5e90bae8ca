// Cost of the host bridge: one host call as the game makes it (ThirdPartyManager → AndroidFunctionHelper →
// the installed host, look-up included) and one report of the host (a purchase reported through
// nativeIapSuccess until the main thread has handed it to the coin queue), each through a Java VM in the
// process (the JNI host and the Java host's classes) against the in-process host (HostRegistry with C++
// functions). The hosts' methods do nothing, so what is timed is the bridge itself.
#include "JvmLauncher.h"
#include "NativeEntryPoints.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "platform/Host.h"
#include "platform/jni/JavaVirtualMachine.h"
#include "platform/jni/JniHost.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kReportsPerRound = 1000;
// A purchase report whose id is no product of the store: it crosses the bridge as any report does (the
// string read, the post to the main thread, the frame start that runs it) and the queue then takes nothing,
// so the day's spending, which a real product's report writes to disk, stays out of the figure.
constexpr const char* kProduct = "com.kobal.slotmachine.iap.bench";

// The eight methods, doing nothing, in the in-process registry.
ke::HostRegistry* installRegistry() {
    auto registry = std::make_unique<ke::HostRegistry>();
    const std::string activity = ThirdPartyManager::HOST_ACTIVITY_CLASS;
    for (const char* name : {"initGame", "showAd", "showRateGame", "shareByEmail"}) {
        registry->installStaticMethod(activity, name, "()V", [](const ke::HostArgs&) {});
    }
    for (const char* name : {"showShare", "showIAp"}) {
        registry->installStaticMethod(activity, name, "(Ljava/lang/String;)V", [](const ke::HostArgs& args) {
            benchmark::DoNotOptimize(args.data());
        });
    }
    for (const char* name : {"isSystemCh", "isNetOk"}) {
        registry->installStaticBooleanMethod(activity, name, "()Z", [](const ke::HostArgs&) { return true; });
    }
    ke::HostRegistry* raw = registry.get();
    ke::Host::setEnvironment(std::move(registry));
    return raw;
}

// The VM with the Java host, behind KobalActivity a Java host that does nothing. Exits when there is no VM.
ke::JniHost* installJvm() {
    static bool started = false;
    if (!started) {
        JvmLauncher::Options options;
        options.headless = true;
        options.classPath.emplace_back(KOBAL_BENCH_HOST_JAR);
        std::string error;
        if (!JvmLauncher::start(options, error)) {
            std::fprintf(stderr, "bench-host-bridge: %s\n", error.c_str());
            std::exit(1);
        }
        started = true;
    }
    auto host = std::make_unique<ke::JniHost>(ke::JavaVirtualMachine::get()->vm());
    ke::JniHost* raw = host.get();
    ke::Host::setEnvironment(std::move(host));
    JNIEnv* env = raw->currentEnv();
    jclass quiet = env->FindClass("com/pov/game/bench/QuietHost");
    env->CallStaticVoidMethod(quiet, env->GetStaticMethodID(quiet, "install", "()V"));
    env->DeleteLocalRef(quiet);
    return raw;
}

// The posted reports reach the coin queue, which is then emptied.
void drainReports() {
    ke::Director::getInstance()->getScheduler()->runFunctionsToBePerformed();
    ThirdPartyManager::getInstance()->coinQueue.clear();
}

void hostCalls(benchmark::State& state) {
    for (auto _ : state) {
        ThirdPartyManager::inAppPurchase(IAP_30K);
    }
}

void hostQuestions(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ThirdPartyManager::isNetOk());
    }
}

void BM_HostCall_InProcess(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    installRegistry();
    hostCalls(state);
}
BENCHMARK(BM_HostCall_InProcess);

void BM_HostCall_Jvm(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    installJvm();
    hostCalls(state);
}
BENCHMARK(BM_HostCall_Jvm);

void BM_HostQuestion_InProcess(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    installRegistry();
    hostQuestions(state);
}
BENCHMARK(BM_HostQuestion_InProcess);

void BM_HostQuestion_Jvm(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    installJvm();
    hostQuestions(state);
}
BENCHMARK(BM_HostQuestion_Jvm);

// A round: kReportsPerRound reports made one after the other, then the main thread's frame start that
// queues them. Time per report.
void BM_NativeReport_InProcess(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    ke::HostRegistry* registry = installRegistry();
    ke::HostEnvPtr env = registry->envPointer();
    ke::HostString id = registry->newStringUTF(env, kProduct);
    for (auto _ : state) {
        for (int i = 0; i < kReportsPerRound; ++i) {
            nativeIapSuccess(env, nullptr, id);
        }
        drainReports();
    }
    registry->deleteLocalRef(env, id);
    state.SetItemsProcessed(state.iterations() * kReportsPerRound);
}
BENCHMARK(BM_NativeReport_InProcess)->Unit(benchmark::kMicrosecond);

// The same reports made by Java code (a loop in the Java host calling the native method).
void BM_NativeReport_Jvm(benchmark::State& state) {
    ke::Log::setConsoleEnabled(false);
    ke::JniHost* host = installJvm();
    JNIEnv* env = host->currentEnv();
    jclass quiet = env->FindClass("com/pov/game/bench/QuietHost");
    jmethodID report = env->GetStaticMethodID(quiet, "report", "(ILjava/lang/String;)V");
    jstring id = ke::JniHost::newString(env, kProduct);
    for (auto _ : state) {
        env->CallStaticVoidMethod(quiet, report, kReportsPerRound, id);
        drainReports();
    }
    env->DeleteLocalRef(id);
    env->DeleteLocalRef(quiet);
    state.SetItemsProcessed(state.iterations() * kReportsPerRound);
}
BENCHMARK(BM_NativeReport_Jvm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
