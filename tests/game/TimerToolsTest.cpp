// TimerTools: local time from a fixed clock, month lengths and the daily-bonus calendar rule.
#include "TimerTools.h"

#include "Kobal_Sqlite.h"
#include "LocalTime.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using kt::utc;

class TimerToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        zone_.emplace("UTC");

        char pattern[] = "/tmp/kobal-timer-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        previousWritable_ = ke::FileUtils::getInstance()->getWritablePath();
        ke::FileUtils::getInstance()->setWritablePath(root_ + "/");
        Kobal_Sqlite::resetForTests();
        ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
    }

    void TearDown() override {
        ke::Clock::clearOverride();
        zone_.reset();
        ke::FileUtils::getInstance()->setWritablePath(previousWritable_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    static void setTz(const char* tz) { kt::ScopedTimeZone::set(tz); }

    std::optional<kt::ScopedTimeZone> zone_;
    std::string root_;
    std::string previousWritable_;
};

TEST_F(TimerToolsTest, GettersReadTheCapturedMomentInLocalTime) {
    ke::Clock::setFixed(utc(2024, 2, 29, 23, 45, 30));
    // The object takes the clock's value when it is built, so the clock has to be fixed first.
    TimerTools t;
    ke::Clock::setFixed(utc(2030, 1, 1, 0)); // later clock changes do not move a captured value
    EXPECT_EQ(t.now.seconds, utc(2024, 2, 29, 23, 45, 30));
    EXPECT_EQ(t.getYear(), 2024);
    EXPECT_EQ(t.getMonth(), 2);
    EXPECT_EQ(t.getDay(), 29);
    EXPECT_EQ(t.getHour(), 23);
    EXPECT_EQ(t.getMinute(), 45);
    EXPECT_EQ(t.getSecond(), 30);

    // Eight hours east of UTC it is already the next morning, in March.
    setTz("CST-8");
    ke::Clock::setFixed(utc(2024, 2, 29, 23, 45, 30));
    // 23:45:30 plus eight hours is 07:45:30 on 1 March. A POSIX zone string gives the hours to add
    // to local time to reach UTC, so a zone east of Greenwich carries a minus sign.
    TimerTools east;
    EXPECT_EQ(east.getMonth(), 3);
    EXPECT_EQ(east.getDay(), 1);
    EXPECT_EQ(east.getHour(), 7);
}

TEST_F(TimerToolsTest, FailedConversionGivesTheFallbacks) {
    // 2^62 seconds are roughly 146 thousand million years, while tm_year is an int that ends near
    // 2.1 thousand million, so the conversion to calendar fields has to fail.
    ke::Clock::setFixed(static_cast<int64_t>(1) << 62); // far beyond any representable year
    TimerTools t;
    EXPECT_FALSE(t.local.has_value());
    // With local empty the getters answer with a fixed moment, 1 January 2016 at 01:00:00. Note
    // that the hour falls back to 1, not 0.
    EXPECT_EQ(t.getYear(), 2016);
    EXPECT_EQ(t.getMonth(), 1);
    EXPECT_EQ(t.getDay(), 1);
    EXPECT_EQ(t.getHour(), 1);
    EXPECT_EQ(t.getMinute(), 0);
    EXPECT_EQ(t.getSecond(), 0);
}

TEST_F(TimerToolsTest, MonthLengths) {
    struct Case {
        int year;
        int month;
        int days;
    };
    // 2000 is a leap year because 400 divides it; 1900 and 2100 are not, being divisible by 100
    // only. The months 0 and 13 pin the answer for a month that does not exist, which is 31.
    const Case cases[] = {
        {2023, 1, 31}, {2023, 2, 28},  {2024, 2, 29},  {2000, 2, 29},  {2100, 2, 28}, {1900, 2, 28},
        {2023, 3, 31}, {2023, 4, 30},  {2023, 5, 31},  {2023, 6, 30},  {2023, 7, 31}, {2023, 8, 31},
        {2023, 9, 30}, {2023, 10, 31}, {2023, 11, 30}, {2023, 12, 31}, {2023, 0, 31}, {2023, 13, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimerTools::monthHaveDay(c.year, c.month), c.days) << c.year << "-" << c.month;
    }
}

struct DailyCase {
    const char* what;
    int lastDay;        // record's day before the check
    int index;          // record's currentDailyBonusIndex before the check
    bool collected;     // record's isDailyBonusGet before the check
    int64_t now;        // the clock at the check
    bool available;     // checkDailyBonus's answer
    int expectedIndex;  //
    bool expectedReset; // the day's counters were reset
    int storedDay = 0;  // the record's day after the check; 0 for the check's own day of the month
};

TEST_F(TimerToolsTest, DailyBonusCalendarRule) {
    const DailyCase cases[] = {
        {"first ever check", -1, 3, true, utc(2024, 3, 10, 8), true, 0, true, 9},
        {"day after at 13:00", 9, 2, true, utc(2024, 3, 10, 13), true, 3, true},
        {"day after at 12:00 sharp", 9, 2, true, utc(2024, 3, 10, 12), true, 3, true},
        {"day after at 13:00 wraps the seventh day", 9, 6, true, utc(2024, 3, 10, 13), true, 0, true},
        {"day after at 09:00 is still the bonus day before", 9, 3, true, utc(2024, 3, 10, 9), false, 3, false,
         9},
        {"day after at 11:59", 9, 3, true, utc(2024, 3, 10, 11, 59, 59), false, 3, false, 9},
        {"day after at 09:00, not yet collected", 9, 3, false, utc(2024, 3, 10, 9), true, 3, false, 9},
        {"two days later at 09:00 is the next bonus day", 8, 3, true, utc(2024, 3, 10, 9), true, 4, true, 9},
        {"three days later at 11:59 skips a bonus day", 7, 3, true, utc(2024, 3, 10, 11, 59, 59), true, 0,
         true, 9},
        {"same day, afternoon, already collected", 10, 4, true, utc(2024, 3, 10, 18), false, 4, false},
        {"same day, not yet collected", 10, 4, false, utc(2024, 3, 10, 18), true, 4, false},
        {"same day, midnight", 10, 4, true, utc(2024, 3, 11, 0), false, 4, false, 10},
        {"28 Feb to 1 Mar of a common year", 28, 1, true, utc(2023, 3, 1, 14), true, 2, true},
        {"29 Feb to 1 Mar of a leap year", 29, 1, true, utc(2024, 3, 1, 14), true, 2, true},
        {"28 Feb to 1 Mar of a leap year skips a day", 28, 1, true, utc(2024, 3, 1, 14), true, 0, true},
        {"28 Feb to 1 Mar at 09:00 of a common year, the same bonus day", 28, 1, true, utc(2023, 3, 1, 9),
         false, 1, false, 28},
        {"28 Feb to 1 Mar at 09:00 of a leap year, the bonus day of 29 Feb", 28, 1, true, utc(2024, 3, 1, 9),
         true, 2, true, 29},
        {"28 Feb to 2 Mar at 09:00 of a leap year skips a day", 28, 1, true, utc(2024, 3, 2, 9), true, 0,
         true, 1},
        {"29 Feb to 2 Mar at 09:00 of a leap year", 29, 1, true, utc(2024, 3, 2, 9), true, 2, true, 1},
        {"30 Jan to 1 Feb", 30, 5, true, utc(2024, 2, 1, 14), true, 0, true},
        {"30 Jan to 1 Feb at 09:00", 30, 5, true, utc(2024, 2, 1, 9), true, 6, true, 31},
        {"31 Dec to 1 Jan", 31, 2, true, utc(2025, 1, 1, 14), true, 3, true},
        {"31 Dec to 1 Jan at 09:00, the same bonus day", 31, 2, true, utc(2025, 1, 1, 9), false, 2, false,
         31},
        {"30 Dec to 1 Jan at 09:00", 30, 2, true, utc(2025, 1, 1, 9), true, 3, true, 31},
        {"31 Dec to 2 Jan at 09:00", 31, 2, true, utc(2025, 1, 2, 9), true, 3, true, 1},
        {"30 Apr to 1 May", 30, 0, true, utc(2024, 5, 1, 12), true, 1, true},
        {"15th to the 15th a month later counts as the same day", 15, 3, true, utc(2024, 4, 15, 14), false, 3,
         false},
        {"15th to the 16th of a later month counts as the next day", 15, 3, true, utc(2024, 7, 16, 14), true,
         4, true},
        {"two days later", 8, 3, true, utc(2024, 3, 10, 14), true, 0, true},
        {"a week later", 3, 3, true, utc(2024, 3, 10, 14), true, 0, true},
        {"a week later at 09:00", 2, 3, true, utc(2024, 3, 10, 9), true, 0, true, 9},
    };
    for (const DailyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Kobal_Sqlite* r = Kobal_Sqlite::getInstance();
        r->day = c.lastDay;
        r->currentDailyBonusIndex = c.index;
        r->isDailyBonusGet = c.collected;
        r->remainAdTouchTime = 1;
        r->canTouchAdRemainTime = 9;
        r->bonusLevel = 3;
        r->bonusRemainTime = 100;
        r->isDailyBonusUsed = true;
        ke::Clock::setFixed(c.now);

        EXPECT_EQ(TimerTools::checkDailyBonus(), c.available);
        EXPECT_EQ(r->currentDailyBonusIndex, c.expectedIndex);
        EXPECT_EQ(r->isDailyBonusGet, !c.available);
        EXPECT_EQ(r->day, c.storedDay != 0 ? c.storedDay : TimerTools().getDay());
        if (c.expectedReset) {
            EXPECT_EQ(r->remainAdTouchTime, 5);
            EXPECT_EQ(r->canTouchAdRemainTime, 0);
            EXPECT_EQ(r->bonusLevel, 0);
            EXPECT_EQ(r->bonusRemainTime, 30);
            EXPECT_FALSE(r->isDailyBonusUsed);
        } else {
            EXPECT_EQ(r->remainAdTouchTime, 1);
            EXPECT_EQ(r->canTouchAdRemainTime, 9);
            EXPECT_EQ(r->bonusLevel, 3);
            EXPECT_EQ(r->bonusRemainTime, 100);
            EXPECT_TRUE(r->isDailyBonusUsed);
        }
    }
}

// A stored index the pop-up cannot use (a damaged or hand-edited record) takes the day's step like any
// other and restarts the run there: on a consecutive day it ends at 0, the run's first day, whatever it
// was. Seventh-day wraps and stored days far outside a month are in the same table.
TEST_F(TimerToolsTest, AnIndexOutOfRangeOnAConsecutiveDayRestartsTheRun) {
    // Each row is a consecutive day at noon or later, where a valid index would move on by one.
    // Plain arithmetic would turn 7 into (7 + 1) % 7 = 1 and 11 into 5, keep -5 negative and
    // overflow on INT_MAX, so the expected 0 needs a range check before the step.
    const DailyCase cases[] = {
        {"7, the day after", 9, 7, true, utc(2024, 3, 10, 13), true, 0, true},
        {"11, the day after", 9, 11, true, utc(2024, 3, 10, 13), true, 0, true},
        {"-1, the day after", 9, -1, true, utc(2024, 3, 10, 13), true, 0, true},
        {"-5, the day after", 9, -5, true, utc(2024, 3, 10, 13), true, 0, true},
        {"the largest int, the day after", 9, INT_MAX, true, utc(2024, 3, 10, 13), true, 0, true},
        {"the smallest int, the day after", 9, INT_MIN, false, utc(2024, 3, 10, 13), true, 0, true},
        {"7, 31 Dec to 1 Jan", 31, 7, true, utc(2025, 1, 1, 14), true, 0, true},
        {"-3, 29 Feb to 1 Mar of a leap year", 29, -3, true, utc(2024, 3, 1, 12), true, 0, true},
    };
    for (const DailyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Kobal_Sqlite* r = Kobal_Sqlite::getInstance();
        r->day = c.lastDay;
        r->currentDailyBonusIndex = c.index;
        r->isDailyBonusGet = c.collected;
        r->bonusRemainTime = 100;
        ke::Clock::setFixed(c.now);
        // A capture made anew for each row, before the check, keeps the count of one below to this
        // row's own message.
        ke::LogCapture log;

        EXPECT_EQ(TimerTools::checkDailyBonus(), c.available);
        EXPECT_EQ(r->currentDailyBonusIndex, c.expectedIndex);
        EXPECT_FALSE(r->isDailyBonusGet);
        EXPECT_EQ(r->bonusRemainTime, 30) << "the day's counters were reset";
        // The message carries the index as it was stored, not the corrected one, so a log shows
        // what the record held.
        EXPECT_EQ(log.count("daily bonus index " + std::to_string(c.index) + " is out of 0..6"), 1)
            << log.dump();
    }
}

// A stored day no month has, as a damaged record may hold, is simply another day; the smallest int must
// not overflow the step from it to today.
TEST_F(TimerToolsTest, AStoredDayOfTheSmallestIntIsAnotherDay) {
    Kobal_Sqlite* r = Kobal_Sqlite::getInstance();
    // Today minus this day would be 10 + 2147483648, which is above INT_MAX, and signed overflow
    // is undefined behaviour.
    r->day = INT_MIN;
    r->currentDailyBonusIndex = 3;
    r->isDailyBonusGet = true;
    ke::Clock::setFixed(utc(2024, 3, 10, 13));
    EXPECT_TRUE(TimerTools::checkDailyBonus());
    // The day counts as a gap, so the run restarts at 0 although it is past noon; a consecutive
    // day would have given 4.
    EXPECT_EQ(r->currentDailyBonusIndex, 0);
    EXPECT_EQ(r->day, 10);
}

// A player who plays in the morning and in the afternoon: each noon starts a new bonus day, whose first
// check resets the day's counters and steps the run; a morning visit after an afternoon one is the same
// bonus day and a morning-only player keeps the run going too.
TEST_F(TimerToolsTest, MorningAndAfternoonChecksFollowTheBonusDays) {
    Kobal_Sqlite* r = Kobal_Sqlite::getInstance();
    r->day = 9;
    r->currentDailyBonusIndex = 2;
    r->isDailyBonusGet = true;
    r->remainAdTouchTime = 1;
    struct Visit {
        int64_t now;
        bool available;
        int index;
        bool reset; // the day's counters started again
    };
    const Visit visits[] = {
        {utc(2024, 3, 10, 9, 17), false, 2, false}, // still the bonus day of the 9th
        {utc(2024, 3, 10, 13), true, 3, true},      // the bonus day of the 10th
        {utc(2024, 3, 10, 18), false, 3, false},    //
        {utc(2024, 3, 11, 9), false, 3, false},     // still the 10th's
        {utc(2024, 3, 12, 9), true, 4, true},       // the 11th's: no afternoon visit needed
        {utc(2024, 3, 13, 10), true, 5, true},      //
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.now);
        ke::Clock::setFixed(v.now);
        EXPECT_EQ(TimerTools::checkDailyBonus(), v.available);
        EXPECT_EQ(r->currentDailyBonusIndex, v.index);
        EXPECT_EQ(r->remainAdTouchTime, v.reset ? 5 : 1);
        r->isDailyBonusGet = true; // the player collects the bonus
        r->remainAdTouchTime = 1;  // and watches four advertisements
    }
}

TEST_F(TimerToolsTest, CheckSavesTheRecord) {
    Kobal_Sqlite* r = Kobal_Sqlite::getInstance();
    r->day = 9;
    r->currentDailyBonusIndex = 5;
    ke::Clock::setFixed(utc(2024, 3, 10, 15));
    // The test itself never saves, so whatever is read back below was written by this call.
    EXPECT_TRUE(TimerTools::checkDailyBonus());

    // Dropping the singleton and initialising a new one makes the values come from the database.
    // The pointer is fetched again because the old one belongs to the dropped instance.
    Kobal_Sqlite::resetForTests();
    r = Kobal_Sqlite::getInstance();
    ASSERT_TRUE(r->init());
    EXPECT_EQ(r->day, 10);
    EXPECT_EQ(r->currentDailyBonusIndex, 6);
    EXPECT_EQ(r->remainAdTouchTime, 5);
    EXPECT_EQ(r->bonusRemainTime, 30);
    EXPECT_FALSE(r->isDailyBonusGet);
}

} // namespace
