/*
 * Computes a full save record from a step number alone, so a record read back from the store can
 * be checked by computing it again and comparing. The step is recoverable from the money field,
 * and equality and the digest then cover the whole record. Two converters carry the same fields
 * between the plain record and the store object.
 */
#include "PlannedRecord.h"

#include "Kobal_Sqlite.h"

#include <sstream>
#include <tuple>

namespace crash {

namespace {

// Ties references, not copies, so the record must outlive the result. A field missing here would
// be ignored by operator==.
auto fields(const Record& r) {
    return std::tie(r.name, r.money, r.bonusLevel, r.bonusRemainTime, r.isSoundOpen, r.day,
                    r.isDailyBonusUsed, r.isRateUsed, r.remainAdTouchTime, r.canTouchAdRemainTime, r.expLevel,
                    r.currentExp, r.currentDailyBonusIndex, r.isDailyBonusGet);
}

// The shifts of the running hash make the result depend on the order of the values, so swapped
// fields normally change the digest.
void mix(uint64_t& h, uint64_t value) {
    h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}

} // namespace

bool Record::operator==(const Record& other) const {
    return fields(*this) == fields(other);
}

uint64_t Record::digest() const {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        mix(h, c);
    }
    // Bools widen to int here, so a single loop can mix every field after the name.
    const int values[] = {money,
                          bonusLevel,
                          bonusRemainTime,
                          isSoundOpen,
                          day,
                          isDailyBonusUsed,
                          isRateUsed,
                          remainAdTouchTime,
                          canTouchAdRemainTime,
                          expLevel,
                          currentExp,
                          currentDailyBonusIndex,
                          isDailyBonusGet};
    for (int v : values) {
        mix(h, static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
    return h;
}

std::string Record::text() const {
    std::ostringstream out;
    // std::hex stays in force on the stream, so the digest comes after the decimal numbers.
    out << "step " << stepOf(*this) << " (money " << money << ", level " << expLevel << ", exp " << currentExp
        << ", name of " << name.size() << " bytes, digest " << std::hex << digest() << ")";
    return out.str();
}

Record plannedRecord(int step) {
    if (step == 0) {
        return {"kobal_default_name", 50000, 0, 15, true, -1, false, false, 5, 0, 1, 0, 0, false};
    }
    Record r;
    // Names of every length the store keeps, up to its limit.
    r.name = "player " + std::to_string(step) + "'s ";
    // Step 3 gives 111 % 50 = 11 letters 'd' after "player 3's "; 37 shares no factor with 50, so
    // 50 consecutive steps use every suffix length from 0 to 49.
    r.name += std::string(static_cast<size_t>((step * 37) % 50), static_cast<char>('a' + step % 26));
    r.money = kMoneyBase + step;
    r.bonusLevel = step % 5;
    r.bonusRemainTime = step % 1000;
    r.isSoundOpen = step % 2 == 1;
    r.day = step % 31 + 1;
    r.isDailyBonusUsed = step % 3 == 0;
    r.isRateUsed = step % 5 == 0;
    r.remainAdTouchTime = step % 6;
    r.canTouchAdRemainTime = (step * 7) % 300;
    r.expLevel = 1 + step % 200;
    r.currentExp = (step * 13) % 8000; // within every level's need
    r.currentDailyBonusIndex = step % 7;
    r.isDailyBonusGet = step % 4 == 0;
    return r;
}

int stepOf(const Record& record) {
    // Money 1000003 gives step 3; the default row's 50000 lies below the base and gives 0, as does
    // any other money up to the base.
    return record.money > kMoneyBase ? record.money - kMoneyBase : 0;
}

Record recordOf(const Kobal_Sqlite& s) {
    // Initialisation is positional, so this order must match Record's declaration. A null name
    // becomes an empty string, since std::string cannot be built from null.
    return {s.name ? s.name : "",     s.money,          s.bonusLevel,
            s.bonusRemainTime,        s.isSoundOpen,    s.day,
            s.isDailyBonusUsed,       s.isRateUsed,     s.remainAdTouchTime,
            s.canTouchAdRemainTime,   s.expLevel,       s.currentExp,
            s.currentDailyBonusIndex, s.isDailyBonusGet};
}

void applyTo(const Record& r, Kobal_Sqlite& s) {
    s.setName(r.name.c_str());
    s.money = r.money;
    s.bonusLevel = r.bonusLevel;
    s.bonusRemainTime = r.bonusRemainTime;
    s.isSoundOpen = r.isSoundOpen;
    s.day = r.day;
    s.isDailyBonusUsed = r.isDailyBonusUsed;
    s.isRateUsed = r.isRateUsed;
    s.remainAdTouchTime = r.remainAdTouchTime;
    s.canTouchAdRemainTime = r.canTouchAdRemainTime;
    s.expLevel = r.expLevel;
    s.currentExp = r.currentExp;
    s.currentDailyBonusIndex = r.currentDailyBonusIndex;
    s.isDailyBonusGet = r.isDailyBonusGet;
}

} // namespace crash
