/*
 * Answers time queries from a replaceable source, or from the system clock when none is set. The
 * source is process-wide and guarded by one mutex, so an override affects every thread.
 */
#include "platform/Clock.h"

#include <mutex>
#include <sys/time.h>

namespace ke {

namespace {
std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}
std::function<WallTime()>& overrideSource() {
    static std::function<WallTime()> f;
    return f;
}
} // namespace

WallTime Clock::now() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex());
        if (overrideSource()) {
            // Runs with the non-recursive mutex held, so the source must not call back into now()
            // or setOverride().
            return overrideSource()();
        }
    }
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

void Clock::setOverride(std::function<WallTime()> source) {
    std::lock_guard<std::mutex> lock(overrideMutex());
    overrideSource() = std::move(source);
}

void Clock::setFixed(int64_t seconds) {
    setOverride([seconds] { return WallTime{seconds, 0}; });
}

void Clock::clearOverride() {
    // An empty function fails the test in now().
    setOverride(nullptr);
}

bool Clock::toLocalTime(int64_t seconds, std::tm& out) {
    ::tzset();
    auto t = static_cast<time_t>(seconds);
    return ::localtime_r(&t, &out) != nullptr;
}

} // namespace ke
