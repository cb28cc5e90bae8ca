// TimerTools: one moment of the local wall clock, and the daily-bonus calendar rule.
//
// A short-lived value: it captures the clock (ke::Clock, which tests can fix) when it is made and answers
// from that moment in the device's local time zone (TZ honoured). When the conversion to local time fails
// the getters return fixed fallbacks.
#pragma once

#include "platform/Clock.h"

#include <ctime>
#include <optional>

class TimerTools {
public:
    TimerTools();

    int getYear() const;   // e.g. 2024; fallback 2016
    int getMonth() const;  // 1 ... 12; fallback 1
    int getDay() const;    // 1 ... 31; fallback 1
    int getHour() const;   // 0 ... 23; fallback 1
    int getMinute() const; // 0 ... 59; fallback 0
    int getSecond() const; // 0 ... 60; fallback 0

    // Days of a month; any month number outside 1 ... 12 gives 31.
    static int monthHaveDay(int year, int month);

    // The daily calendar rule, run by the lobby. A bonus day runs from 12:00 to 12:00 local time (a check
    // before noon belongs to the bonus day that began the calendar day before). The first check of a new
    // bonus day resets the day's counters and advances the run of consecutive days, or starts it again
    // after a gap; the record's day then holds the day of the month on which that bonus day began, and the
    // record is saved. True when the bonus day's daily bonus can be collected.
    static bool checkDailyBonus();

    ke::WallTime now;             // when the value was made
    std::optional<std::tm> local; // `now` in local time; empty when the conversion failed
};
