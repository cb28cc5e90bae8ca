#include "TimerTools.h"

#include "Kobal_Sqlite.h"

#include "base/Log.h"

TimerTools::TimerTools() : now(ke::Clock::now()) {
    std::tm tm{};
    if (ke::Clock::toLocalTime(now.seconds, tm)) {
        local = tm;
    }
}

int TimerTools::getYear() const {
    return local ? local->tm_year + 1900 : 2016;
}
int TimerTools::getMonth() const {
    return local ? local->tm_mon + 1 : 1;
}
int TimerTools::getDay() const {
    return local ? local->tm_mday : 1;
}
int TimerTools::getHour() const {
    return local ? local->tm_hour : 1;
}
int TimerTools::getMinute() const {
    return local ? local->tm_min : 0;
}
int TimerTools::getSecond() const {
    return local ? local->tm_sec : 0;
}

int TimerTools::monthHaveDay(int year, int month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

namespace {

// A calendar date of the local clock.
struct Date {
    int year;
    int month;
    int day;
};

Date dayBefore(const Date& date) {
    if (date.day > 1) {
        return {date.year, date.month, date.day - 1};
    }
    if (date.month <= 1) {
        return {date.year - 1, 12, 31};
    }
    return {date.year, date.month - 1, TimerTools::monthHaveDay(date.year, date.month - 1)};
}

} // namespace

bool TimerTools::checkDailyBonus() {
    TimerTools clock;
    // A bonus day runs from 12:00 to 12:00: before noon the clock is still in the bonus day that began at
    // noon on the previous calendar day.
    const Date today{clock.getYear(), clock.getMonth(), clock.getDay()};
    const Date bonusDay = clock.getHour() >= 12 ? today : dayBefore(today);
    const Date previousBonusDay = dayBefore(bonusDay);

    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The day of the month on which the bonus day of the last check began; -1 before the first check.
    const int lastDay = record->day;
    int index = record->currentDailyBonusIndex;
    // An index the daily bonus pop-up cannot use (a damaged record) takes the day's step all the same and
    // restarts the run there: on a consecutive day as after the seventh day, on the same day at once.
    const bool indexInRange = index >= 0 && index <= 6;
    if (!indexInRange) {
        ke::logAt(ke::LogLevel::Warning, "game", "daily bonus index %d is out of 0..6, starting again at 0",
                  index);
    }

    // Only days of the month are kept, so a check a whole month later on the same day of the month is
    // still the same bonus day.
    if (lastDay != bonusDay.day) {
        // The first check of a new bonus day: the day's counters start again, and the run of consecutive
        // days goes on from the bonus day before or starts again after a gap.
        record->remainAdTouchTime = 5;
        record->canTouchAdRemainTime = 0;
        record->bonusLevel = 0;
        record->bonusRemainTime = 30;
        record->isDailyBonusUsed = false;
        const bool consecutive = lastDay == previousBonusDay.day;
        index = consecutive && indexInRange && index < 6 ? index + 1 : 0;
        record->isDailyBonusGet = false;
    } else if (!indexInRange) {
        index = 0;
    }

    record->currentDailyBonusIndex = index;
    record->day = bonusDay.day;
    record->saveUserData();
    return !record->isDailyBonusGet;
}
