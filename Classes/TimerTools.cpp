#include "TimerTools.h"

#include "Kobal_Sqlite.h"

#include "base/Log.h"

#include <cstdint>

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

bool TimerTools::checkDailyBonus() {
    TimerTools clock;
    const int year = clock.getYear();
    const int month = clock.getMonth();
    const int today = clock.getDay();
    const int hour = clock.getHour();

    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int lastDay = record->day;
    int index = record->currentDailyBonusIndex;
    // An index the daily bonus pop-up cannot use (a damaged record) takes the day's step all the same and
    // restarts the run there: on a consecutive day as after the seventh day, on the same day at once.
    const bool indexInRange = index >= 0 && index <= 6;
    if (!indexInRange) {
        ke::logAt(ke::LogLevel::Warning, "game", "daily bonus index %d is out of 0..6, starting again at 0",
                  index);
    }

    // A new bonus day starts at noon.
    if (lastDay == -1 || (hour >= 12 && lastDay != today)) {
        record->remainAdTouchTime = 5;
        record->canTouchAdRemainTime = 0;
        record->bonusLevel = 0;
        record->bonusRemainTime = 30;
        record->isDailyBonusUsed = false;
    }

    const int previousMonth = month == 1 ? 12 : month - 1;
    // The stored day may be anything a damaged record holds: step from it without overflowing.
    const bool nextDay = static_cast<int64_t>(today) - lastDay == 1 && hour >= 12;
    const bool nextDayOverMonthEnd = today == 1 && lastDay == monthHaveDay(year, previousMonth) && hour >= 12;
    if (nextDay || nextDayOverMonthEnd) {
        index = indexInRange && index < 6 ? index + 1 : 0;
        record->isDailyBonusGet = false;
    } else if (today != lastDay) {
        index = 0;
        record->isDailyBonusGet = false;
    } else if (!indexInRange) {
        index = 0;
    }

    record->currentDailyBonusIndex = index;
    record->day = today;
    record->saveUserData();
    return !record->isDailyBonusGet;
}
