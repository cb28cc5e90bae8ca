// Kobal_Sqlite: the player record and its one-row SQLite table.
//
// The singleton holds the whole persistent state of the player in its public fields; screens read and
// write them directly and call saveUserData() after each change that must persist. The record lives in
// "KobalDataBaseFile/slotMachine.db" under the writable path, table "kobal_slotmachine_table", row ID 0.
//
// One connection stays open from the start to closeDatabase() (the program's end), with the UPDATE of a
// save prepared once. On the desktop the database keeps a write-ahead log synced in full at every commit:
// a save is one append to the log and one sync, and a save that returned true survives a crash or a power
// cut. A save that fails closes the connection; the next one opens a fresh one. Whatever a failed save
// appended to the log is cut off again, so that a save reported failed never turns up at the next start
// (the log is emptied into the database every 100 saves, and grows only at its end between). A database
// file removed or
// replaced while the game runs is noticed at the next save, which then fails rather than write into a file
// no one will read again.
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
// the int range, a boolean other than 0 or 1) are read coerced and logged once per field and read. The
// level, the experience and the wallet are then brought into the range the game can play with (level 1 to
// kMaxLevel, experience below the level's need, money 0 to INT_MAX), and a name longer than kMaxNameBytes
// is cut; each of those is logged too.
//
// Whether the record can be saved: canSave() is false while the stored record has not been read (the
// start could not read it) or since the last save failed, until a save goes through again. The screens
// then take no stakes and start no purchases (BaseLayer), show the reason (SaveNotice) and call
// retrySave() every few seconds and at each attempt to play. Coins the host reports bought while the record
// has not been read are kept apart (notePurchase) and added to the stored wallet once it is read.
//
// The wallet (`money`) changes only through addMoney and spendMoney, which keep it within 0 ... INT_MAX
// whatever is paid in or staked. They change the field alone; BaseLayer::creditMoney and takeMoney make
// the whole change a screen needs (save, title bar).
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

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

    // Why the record cannot be saved, for the player's notice.
    enum class SaveProblem { None, Busy, Full, ReadOnly, Damaged, Missing, Failed };
    // The record read and the last save (if any) through: what the game holds is on disk.
    bool canSave() const { return recordRead_ && !lastSaveFailed_; }
    SaveProblem saveProblem() const { return canSave() ? SaveProblem::None : problem_; }
    // Tries to get back to saving: a record that was never read is read now (with the coins bought
    // meanwhile added to its wallet, then saved), a failed save is made again. True when canSave().
    bool retrySave();
    // True when the last retrySave() read the stored record for the first time (the screens then show
    // it); cleared by the call.
    bool takeLateRead();
    // Coins the host reports bought, before they are credited: while the record has not been read they are
    // kept apart too, to be added to the stored wallet once it is read.
    void notePurchase(int64_t coins);
    // Coins bought that are not stored anywhere yet.
    int64_t unsavedPurchases() const { return pendingPurchases_; }
    // The end of the program: one last retry when the record cannot be saved, then the connection closed.
    // True when everything the game holds is stored (or the record was never started).
    bool finishSaving();
    // The problem in English, for the log and the terminal.
    static const char* problemText(SaveProblem problem);
    // Closes the connection (the next save opens it again).
    void closeDatabase();

    // The highest level the level formula can pay and ask experience for within an int.
    static int maxLevel();
    // Longest name kept, in bytes; the name field stops at kMaxNameLetters letters.
    static constexpr int kMaxNameBytes = 64;
    static constexpr int kMaxNameLetters = 16;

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
    // Saves between two emptyings of the write-ahead log into the database; kSavesPerCheckpoint unless a
    // test makes it shorter. Not reset by resetForTests().
    static constexpr int kSavesPerCheckpoint = 100;
    static void setSavesPerCheckpointForTests(int saves);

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
    sqlite3* db = nullptr; // the connection, open from the start until closeDatabase() or a failed save

private:
    Kobal_Sqlite();
    ~Kobal_Sqlite() = default;
    void reset();
    void setDefaults();
    bool openDatabase(bool allowCreate);
    bool useWriteAheadLog();
    void startWriteAheadLog();
    bool readRecord();
    void bringIntoRange();
    bool prepareTable();
    bool addMissingColumns();
    bool restoreMissingRow();
    void noteFailure(int code);
    void afterSave(bool ok);

    int rowsRead_ = 0;             // rows with ID 0 seen by the current read
    unsigned coercionsLogged_ = 0; // fields whose coerced value the current read has logged, one bit each
    bool started_ = false;         // init() has run
    bool recordRead_ = false;      // the stored row has been read: saves may write it
    bool lastSaveFailed_ = false;  // the last save stored nothing
    bool lateRead_ = false;        // retrySave() has just read the record the start could not
    SaveProblem problem_ = SaveProblem::Failed;
    int64_t pendingPurchases_ = 0;   // coins bought since the last save that went through
    sqlite3_stmt* update_ = nullptr; // the save's UPDATE, prepared on the open connection
    bool wal_ = false;               // the connection writes a write-ahead log
    int64_t walGoodSize_ = 0;        // the log's length after the last save that went through
    int savesSinceCheckpoint_ = 0;
};
