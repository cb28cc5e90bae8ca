// Local time in tests: a moment given as a UTC calendar date, and the time zone set for a test's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kt {

// Seconds since the epoch of a UTC calendar moment.
int64_t utc(int year, int month, int day, int hour, int minute = 0, int second = 0);

// Sets TZ (and tzset) while it lives; the zone before it is put back when it goes.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    // Another zone for the rest of the test.
    static void set(const char* zone);

private:
    std::optional<std::string> previous_;
};

} // namespace kt
