// Kobal_Sqlite: the player record and its one-row SQLite table.
//
// The singleton holds the whole persistent state of the player in its public fields; screens read and
// write them directly and call saveUserData() after each change that must persist. The record lives in
// "KobalDataBaseFile/slotMachine.db" under the writable path, table "kobal_slotmachine_table", row ID 0.
// Every call opens its own connection and closes it before returning.
//
// Until a row has been read the record holds the default row's values, so a database that cannot be
// opened or read leaves a playable default record. Such a record is never saved: saveUserData() refuses
// to write until the stored row has been read, so a start that could not read (the database locked by
// another process past the busy timeout, an I/O error) never overwrites the player's progress. A file in
// the database's place that is not an SQLite database is never written to.
//
// A start sets the table up in one transaction: on the first start the table and the default row, on
// later starts the columns an older table lacks (added with their default values) and the row if it went
// missing. Values the row holds that do not fit their field (text in an integer column, a number beyond
// the int range, a boolean other than 0 or 1) are read coerced and logged once per field and read.
//
// The wallet (`money`) changes only through addMoney and spendMoney, which keep it within 0 ... INT_MAX
// whatever is paid in or staked. They change the field alone; BaseLayer::creditMoney and takeMoney make
// the whole change a screen needs (save, title bar).
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

class Kobal_Sqlite {
public:
    static Kobal_Sqlite* getInstance();

    Kobal_Sqlite(const Kobal_Sqlite&) = delete;
    Kobal_Sqlite& operator=(const Kobal_Sqlite&) = delete;

    // Opens or creates the database (table and default row on first start) and reads the record.
    // False when the database could not be opened or the record could not be read; saves are then
    // refused.
    bool init();
    // Runs one statement on the open connection, without a row callback.
    bool execSql(const char* sql);
    // Reads the row into `target` (the record itself) through sqliteCallBack.
    bool searchUserData(void* target);
    static int sqliteCallBack(void* target, int columnCount, char** values, char** columnNames);
    // Writes all fourteen fields back to row ID 0. False when nothing was stored, and always false
    // while the stored row has not been read.
    bool saveUserData();

    // Adds a credit to the wallet. True when the wallet took all of it; false (logged) when the sum was
    // held at INT_MAX (a full wallet stays full) or raised to 0 (a wallet stored below 0), or when the
    // credit is negative, which is refused and changes nothing.
    bool addMoney(int64_t coins);
    // Takes a stake from the wallet. True when the wallet covers it; false, with nothing changed, when it
    // does not, or when the stake is negative (refused, logged).
    bool spendMoney(int64_t stake);

    // Replaces `name` with a copy of `text` (a buffer of its length + 5 bytes, from new char[]).
    void setName(const char* text);

    // Rebuilds the singleton in place against the current writable path, as a fresh process would see
    // it: default record, nothing read yet. For tests.
    static void resetForTests();
    // How long a connection waits for another one's lock before giving up; kBusyTimeoutMs unless a test
    // shortens it. Not reset by resetForTests().
    static constexpr int kBusyTimeoutMs = 3000;
    static void setBusyTimeoutForTests(int milliseconds);

    // The record. `name` is a heap buffer owned by the record, allocated with new char[].
    char* name = nullptr;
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

    std::string dbPath;    // full path of the database file
    sqlite3* db = nullptr; // the connection currently open, or none

private:
    Kobal_Sqlite();
    ~Kobal_Sqlite() = default;
    void reset();
    void setDefaults();
    bool openDatabase(bool allowCreate);
    void closeDatabase();
    bool prepareTable();
    bool addMissingColumns();
    bool restoreMissingRow();

    int rowsRead_ = 0;             // rows with ID 0 seen by the current read
    unsigned coercionsLogged_ = 0; // fields whose coerced value the current read has logged, one bit each
    bool recordRead_ = false;      // the stored row has been read: saves may write it
};
