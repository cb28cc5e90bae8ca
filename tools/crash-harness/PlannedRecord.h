// The record the save loop writes at each step, so that the driver can tell from the file alone which
// step it holds and whether every field of it is that step's.
#pragma once

#include <cstdint>
#include <string>

class Kobal_Sqlite;

namespace crash {

struct Record {
    std::string name;
    int money = 0;
    int bonusLevel = 0;
    int bonusRemainTime = 0;
    bool isSoundOpen = false;
    int day = 0;
    bool isDailyBonusUsed = false;
    bool isRateUsed = false;
    int remainAdTouchTime = 0;
    int canTouchAdRemainTime = 0;
    int expLevel = 0;
    int currentExp = 0;
    int currentDailyBonusIndex = 0;
    bool isDailyBonusGet = false;

    bool operator==(const Record& other) const;
    bool operator!=(const Record& other) const { return !(*this == other); }
    uint64_t digest() const;
    std::string text() const; // short, for messages
};

// Step 0 is the default row; step s >= 1 has money kMoneyBase + s, and every other field follows s
// (names of changing length, up to the longest the store keeps).
constexpr int kMoneyBase = 1000000;
Record plannedRecord(int step);
// The step a record says it is (from its money), whether or not its other fields agree.
int stepOf(const Record& record);

Record recordOf(const Kobal_Sqlite& store);
void applyTo(const Record& record, Kobal_Sqlite& store);

} // namespace crash
