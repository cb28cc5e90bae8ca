/*
 * Turns UTC dates into epoch seconds and switches the process-wide time zone for a scope.
 */
#include "LocalTime.h"

#include <cstdlib>
#include <ctime>

namespace kt {

int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, whatever TZ says.
    return static_cast<int64_t>(::timegm(&tm));
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    // Copied, because a later setenv may invalidate getenv's pointer.
    if (const char* tz = std::getenv("TZ")) {
        previous_ = tz;
    }
    set(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    // An originally unset TZ is unset again, not left empty.
    if (previous_) {
        ::setenv("TZ", previous_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

void ScopedTimeZone::set(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

} // namespace kt
