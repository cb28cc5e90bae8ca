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

    // The daily calendar rule, run by the lobby: resets the day's counters on a new day (from 12:00),
    // advances or restarts the run of consecutive days, records today in the player record and saves it.
    // True when today's daily bonus can be collected.
    static bool checkDailyBonus();

    ke::WallTime now;             // when the value was made
    std::optional<std::tm> local; // `now` in local time; empty when the conversion failed
};
