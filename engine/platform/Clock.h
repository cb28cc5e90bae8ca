// platform: the wall clock, with an override for tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace ke {

struct WallTime {
    int64_t seconds = 0;      // since the epoch
    int64_t microseconds = 0; // 0 .. 999999
};

class Clock {
public:
    // The current wall-clock time, or the override's answer when one is set.
    static WallTime now();
    static void setOverride(std::function<WallTime()> source);
    // Fixes the clock at one moment (seconds since the epoch).
    static void setFixed(int64_t seconds);
    static void clearOverride();
    // Broken-down local time of `seconds` (the TZ variable is honoured). False when conversion fails.
    static bool toLocalTime(int64_t seconds, std::tm& out);
};

} // namespace ke
