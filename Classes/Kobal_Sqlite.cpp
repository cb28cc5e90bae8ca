#include "Kobal_Sqlite.h"

#include "ExpProgressBar.h"
#include "base/Log.h"
#include "io/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFolder = "KobalDataBaseFile/";
const char* const kFile = "slotMachine.db";
const char* const kDefaultName = "kobal_default_name";

const char* const kCreateTable =
    "create table kobal_slotmachine_table( ID integer primary key autoincrement,name text, money integer, "
    "bonusLevel integer, bonusRemainTime integer,isSoundOpen integer,day integer,isDailyBonusUsed "
    "integer,isRateUsed integer,remainAdTouchTime integer,canTouchAdRemainTime integer,expLevel "
    "integer,currentExp integer,currentDailyBonusIndex integer,isDailyBonusGet integer)";
const char* const kInsertDefault =
    "insert into kobal_slotmachine_table values (0,'kobal_default_name',50000,0,15,1,-1,0,0,5,0,1,0,0,0)";
const char* const kSelect = "select * from kobal_slotmachine_table";
// A retry waits this long for another process's lock: it runs on the main thread every few seconds.
const int kRetryBusyTimeoutMs = 50;

const char* const kUpdate = "update kobal_slotmachine_table set name=?1, money=?2, bonusLevel=?3, "
                            "bonusRemainTime=?4, isSoundOpen=?5, day=?6, isDailyBonusUsed=?7, isRateUsed=?8, "
                            "remainAdTouchTime=?9, canTouchAdRemainTime=?10, expLevel=?11, currentExp=?12, "
                            "currentDailyBonusIndex=?13, isDailyBonusGet=?14 where ID=0";

// The table's columns in their stored order, with the default row's values as SQL literals. A start
// adds the ones an older table lacks; the row reader maps them onto the record's fields.
enum class ColumnKind { Id, Text, Integer, Boolean };

struct Column {
    const char* name;
    ColumnKind kind;
    const char* defaultValue;
    int Kobal_Sqlite::*intField;
    bool Kobal_Sqlite::*boolField;
};

const Column kColumns[] = {
    {"ID", ColumnKind::Id, "0", nullptr, nullptr},
    {"name", ColumnKind::Text, "'kobal_default_name'", nullptr, nullptr},
    {"money", ColumnKind::Integer, "50000", &Kobal_Sqlite::money, nullptr},
    {"bonusLevel", ColumnKind::Integer, "0", &Kobal_Sqlite::bonusLevel, nullptr},
    {"bonusRemainTime", ColumnKind::Integer, "15", &Kobal_Sqlite::bonusRemainTime, nullptr},
    {"isSoundOpen", ColumnKind::Boolean, "1", nullptr, &Kobal_Sqlite::isSoundOpen},
    {"day", ColumnKind::Integer, "-1", &Kobal_Sqlite::day, nullptr},
    {"isDailyBonusUsed", ColumnKind::Boolean, "0", nullptr, &Kobal_Sqlite::isDailyBonusUsed},
    {"isRateUsed", ColumnKind::Boolean, "0", nullptr, &Kobal_Sqlite::isRateUsed},
    {"remainAdTouchTime", ColumnKind::Integer, "5", &Kobal_Sqlite::remainAdTouchTime, nullptr},
    {"canTouchAdRemainTime", ColumnKind::Integer, "0", &Kobal_Sqlite::canTouchAdRemainTime, nullptr},
    {"expLevel", ColumnKind::Integer, "1", &Kobal_Sqlite::expLevel, nullptr},
    {"currentExp", ColumnKind::Integer, "0", &Kobal_Sqlite::currentExp, nullptr},
    {"currentDailyBonusIndex", ColumnKind::Integer, "0", &Kobal_Sqlite::currentDailyBonusIndex, nullptr},
    {"isDailyBonusGet", ColumnKind::Boolean, "0", nullptr, &Kobal_Sqlite::isDailyBonusGet},
};
const int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);

int g_busyTimeoutMs = Kobal_Sqlite::kBusyTimeoutMs;

struct ParsedInteger {
    int value;
    bool exact;   // the text is a plain decimal integer, nothing before or after it
    bool inRange; // and it fits an int
};

// A decimal integer as a C library parse reads it (leading blanks, sign, digits; the rest ignored),
// kept within the int range.
ParsedInteger parseInteger(const char* text) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    bool overflow = errno == ERANGE;
    ParsedInteger parsed{0, false, true};
    if (v > INT_MAX) {
        parsed.value = INT_MAX;
        parsed.inRange = false;
    } else if (v < INT_MIN) {
        parsed.value = INT_MIN;
        parsed.inRange = false;
    } else {
        parsed.value = static_cast<int>(v);
        parsed.inRange = !overflow;
    }
    bool startsWell = text[0] == '-' || (text[0] >= '0' && text[0] <= '9');
    parsed.exact = startsWell && end != text && *end == '\0';
    return parsed;
}

// A stored value as a log line shows it: at most 60 bytes, control bytes escaped.
std::string shownValue(const char* text) {
    std::string shown;
    size_t i = 0;
    for (; text[i] && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (text[i]) {
        shown += "...";
    }
    return shown;
}

char* copyName(const char* text) {
    size_t length = std::strlen(text);
    char* buffer = new char[length + 5];
    std::memcpy(buffer, text, length + 1);
    return buffer;
}

enum class FileState { Missing, Database, NotDatabase, Unreadable };

// What sits at `path`: SQLite would happily open any file and only fail at the first statement, so a
// file that does not start with the SQLite header is recognised here and never handed to it.
FileState inspectFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        return FileState::NotDatabase;
    }
    if (st.st_size == 0) {
        return FileState::Database; // an empty file is an empty database
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return FileState::Unreadable;
    }
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) ||
        std::memcmp(header, kMagic, sizeof header) != 0) {
        return FileState::NotDatabase;
    }
    return FileState::Database;
}

// The first column of the first row of one statement, or "" when it gives none.
std::string firstText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        text = value ? reinterpret_cast<const char*>(value) : "";
    }
    sqlite3_finalize(statement);
    return text;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Saves between two emptyings of the write-ahead log into the database.
int g_savesPerCheckpoint = Kobal_Sqlite::kSavesPerCheckpoint;

// A credit or a stake below 0 would turn one into the other: refused, and said.
bool refusedAsNegative(const char* what, int64_t amount, int money) {
    if (amount >= 0) {
        return false;
    }
    ke::logAt(ke::LogLevel::Warning, "game", "wallet: a %s of %lld coins is refused; the wallet stays at %d",
              what, static_cast<long long>(amount), money);
    return true;
}

Kobal_Sqlite* g_instance = nullptr;

} // namespace

Kobal_Sqlite* Kobal_Sqlite::getInstance() {
    if (!g_instance) {
        g_instance = new Kobal_Sqlite();
    }
    return g_instance;
}

void Kobal_Sqlite::resetForTests() {
    if (!g_instance) {
        g_instance = new Kobal_Sqlite();
        return;
    }
    g_instance->reset();
}

void Kobal_Sqlite::setBusyTimeoutForTests(int milliseconds) {
    g_busyTimeoutMs = milliseconds;
}

void Kobal_Sqlite::setSavesPerCheckpointForTests(int saves) {
    g_savesPerCheckpoint = saves;
}

Kobal_Sqlite::Kobal_Sqlite() {
    reset();
}

void Kobal_Sqlite::reset() {
    closeDatabase();
    setDefaults();
    rowsRead_ = 0;
    coercionsLogged_ = 0;
    started_ = false;
    recordRead_ = false;
    lastSaveFailed_ = false;
    lateRead_ = false;
    problem_ = SaveProblem::Failed;
    pendingPurchases_ = 0;
    ke::FileUtils* files = ke::FileUtils::getInstance();
    const std::string folder = files->getWritablePath() + kFolder;
    if (!files->isDirectoryExist(folder)) {
        ke::log("file directory is no exist");
        files->createDirectory(folder);
    }
    dbPath = folder + kFile;
}

void Kobal_Sqlite::setDefaults() {
    setName(kDefaultName);
    for (const Column& c : kColumns) {
        if (c.intField) {
            this->*(c.intField) = std::atoi(c.defaultValue);
        } else if (c.boolField) {
            this->*(c.boolField) = std::strcmp(c.defaultValue, "1") == 0;
        }
    }
}

void Kobal_Sqlite::setName(const char* text) {
    char* fresh = copyName(text ? text : "");
    delete[] name;
    name = fresh;
}

bool Kobal_Sqlite::addMoney(int64_t coins) {
    if (refusedAsNegative("credit", coins, money)) {
        return false;
    }
    // Worked out in 64 bits: neither a credit near the top nor a huge one can wrap the wallet round.
    const int64_t room = static_cast<int64_t>(INT_MAX) - money;
    if (coins > room) {
        ke::logAt(ke::LogLevel::Warning, "game", "wallet is full, credit capped: %d + %lld coins held at %d",
                  money, static_cast<long long>(coins), INT_MAX);
        money = INT_MAX;
        return false;
    }
    const int64_t sum = money + coins;
    if (sum < 0) {
        ke::logAt(ke::LogLevel::Warning, "game", "wallet below 0: %d + %lld coins raised to 0", money,
                  static_cast<long long>(coins));
        money = 0;
        return false;
    }
    money = static_cast<int>(sum);
    return true;
}

bool Kobal_Sqlite::spendMoney(int64_t stake) {
    if (refusedAsNegative("stake", stake, money)) {
        return false;
    }
    if (money < stake) {
        ke::log("wallet: %d coins do not cover a stake of %lld", money, static_cast<long long>(stake));
        return false;
    }
    money = static_cast<int>(money - stake);
    return true;
}

bool Kobal_Sqlite::openDatabase(bool allowCreate) {
    if (db) {
        return true;
    }
    FileState state = inspectFile(dbPath);
    if (state == FileState::NotDatabase) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s is not an SQLite database; it is left untouched",
                  dbPath.c_str());
        problem_ = SaveProblem::Damaged;
        return false;
    }
    if (state == FileState::Missing && !allowCreate) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s does not exist", dbPath.c_str());
        problem_ = SaveProblem::Missing;
        return false;
    }
    int flags = SQLITE_OPEN_READWRITE | (state == FileState::Missing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(dbPath.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s: %s", dbPath.c_str(),
                  handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        noteFailure(handle ? sqlite3_extended_errcode(handle) : rc);
        sqlite3_close(handle);
        return false;
    }
    // Another process holding the database (a second copy of the game, a backup tool) is waited for
    // rather than taken for a failure.
    sqlite3_busy_timeout(handle, g_busyTimeoutMs);
    sqlite3_extended_result_codes(handle, 1);
    // A commit is on disk when it returns: with the write-ahead log that is one sync of the log.
    sqlite3_exec(handle, "pragma synchronous=full", nullptr, nullptr, nullptr);
    db = handle;
    // A database that already keeps the log (every start after the first): the saves look after it.
    const std::string mode = firstText(db, "pragma journal_mode");
    if (mode == "wal") {
        startWriteAheadLog();
    }
    return true;
}

// The write-ahead log makes a save one append and one sync (a rollback journal costs four). The browser's
// file system has no shared memory for the log's index, and a sync costs nothing there: it keeps the
// journal. A database that cannot switch (read-only, busy) keeps its journal too; saves work either way.
bool Kobal_Sqlite::useWriteAheadLog() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    if (wal_) {
        return true;
    }
    if (firstText(db, "pragma journal_mode=wal") != "wal") {
        ke::logAt(ke::LogLevel::Warning, "game", "%s keeps its rollback journal: %s", dbPath.c_str(),
                  sqlite3_errmsg(db));
        return false;
    }
    startWriteAheadLog();
    return true;
#endif
}

void Kobal_Sqlite::startWriteAheadLog() {
    wal_ = true;
    walGoodSize_ = fileSize(dbPath + "-wal");
    savesSinceCheckpoint_ = 0;
    // The store empties the log itself (afterSave), so that it only ever grows at its end.
    sqlite3_wal_autocheckpoint(db, 0);
}

void Kobal_Sqlite::noteFailure(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        problem_ = SaveProblem::Busy;
        break;
    case SQLITE_FULL:
        problem_ = SaveProblem::Full;
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        problem_ = SaveProblem::ReadOnly;
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        problem_ = SaveProblem::Damaged;
        break;
    default:
        problem_ = SaveProblem::Failed;
        break;
    }
}

const char* Kobal_Sqlite::problemText(SaveProblem problem) {
    switch (problem) {
    case SaveProblem::None:
        return "none";
    case SaveProblem::Busy:
        return "the save is in use by another program";
    case SaveProblem::Full:
        return "the disk is full";
    case SaveProblem::ReadOnly:
        return "the save folder cannot be written";
    case SaveProblem::Damaged:
        return "the save file is damaged";
    case SaveProblem::Missing:
        return "the save file has gone";
    case SaveProblem::Failed:
        break;
    }
    return "the save could not be written";
}

int Kobal_Sqlite::maxLevel() {
    static const int highest = [] {
        int level = 1;
        // The need grows with the level; the reward (50 L + 50) is far from the limit there.
        while (ExpProgressBar::getLevelUpTotalExp(level + 1) < INT_MAX) {
            ++level;
        }
        return level;
    }();
    return highest;
}

void Kobal_Sqlite::closeDatabase() {
    if (update_) {
        sqlite3_finalize(update_);
        update_ = nullptr;
    }
    if (db) {
        sqlite3_close(db);
        db = nullptr;
    }
    wal_ = false;
}

bool Kobal_Sqlite::execSql(const char* sql) {
    if (!db) {
        ke::logAt(ke::LogLevel::Error, "game", "sql failed ,reason is %s", "no open database");
        return false;
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        ke::logAt(ke::LogLevel::Warning, "game", "sql failed ,reason is %s",
                  error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool Kobal_Sqlite::init() {
    started_ = true;
    lateRead_ = false;
    if (!openDatabase(true)) {
        ke::logAt(ke::LogLevel::Error, "game",
                  "the record was not read: playing on the default values, saving nothing");
        return false;
    }
    ke::log("open database success");
    prepareTable();
    useWriteAheadLog();

    bool read = searchUserData(this);
    if (read && rowsRead_ == 0) {
        ke::logAt(ke::LogLevel::Error, "game", "%s holds no player row", dbPath.c_str());
        problem_ = SaveProblem::Damaged;
    }
    if (!recordRead_) {
        ke::logAt(ke::LogLevel::Error, "game",
                  "the record was not read: playing on the default values, saving nothing");
        closeDatabase(); // the next try starts afresh
    }
    return recordRead_;
}

bool Kobal_Sqlite::retrySave() {
    if (canSave()) {
        return true;
    }
    // Runs on the main thread every few seconds while saving fails: another process's lock is not
    // waited for long.
    const int timeout = g_busyTimeoutMs;
    g_busyTimeoutMs = std::min(timeout, kRetryBusyTimeoutMs);
    if (db) {
        sqlite3_busy_timeout(db, g_busyTimeoutMs);
    }
    bool saved = false;
    if (!recordRead_) {
        // What the game showed meanwhile were the default values; the player's own record replaces them,
        // with the coins bought since added to its wallet.
        const int64_t bought = pendingPurchases_;
        if (init()) {
            lateRead_ = true;
            ke::logAt(ke::LogLevel::Warning, "game", "the record could be read at last: playing on it");
            if (bought > 0) {
                ke::logAt(ke::LogLevel::Warning, "game", "adding the %lld coins bought meanwhile to it",
                          static_cast<long long>(bought));
                addMoney(bought);
                saved = saveUserData();
            } else {
                saved = true;
            }
        }
    } else {
        saved = saveUserData();
    }
    g_busyTimeoutMs = timeout;
    if (db) {
        sqlite3_busy_timeout(db, timeout);
    }
    return saved && canSave();
}

bool Kobal_Sqlite::takeLateRead() {
    const bool late = lateRead_;
    lateRead_ = false;
    return late;
}

void Kobal_Sqlite::notePurchase(int64_t coins) {
    if (coins > 0) {
        pendingPurchases_ = std::min<int64_t>(pendingPurchases_ + coins, INT_MAX);
    }
}

bool Kobal_Sqlite::finishSaving() {
    if (!started_) {
        return true;
    }
    const bool stored = canSave() || retrySave();
    closeDatabase();
    return stored && pendingPurchases_ == 0;
}

// The table as a start needs it, in one transaction: on the first start the table and its default row
// together, so that a start cut short, or two starts at once, never leave a table without its row; on
// later starts the columns an older table lacks and the row if it went missing. False (and nothing
// changed) when the database is busy past the timeout or cannot be written.
bool Kobal_Sqlite::prepareTable() {
    if (!execSql("begin immediate")) {
        return false;
    }
    bool ok = false;
    if (execSql(kCreateTable)) {
        ok = execSql(kInsertDefault);
    } else if (!sqlite3_get_autocommit(db)) {
        ok = addMissingColumns() && restoreMissingRow();
    }
    if (ok && execSql("commit")) {
        return true;
    }
    if (!sqlite3_get_autocommit(db)) {
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
    return false;
}

// Every save writes all the columns, so a table without one of them would refuse every save: each
// missing column is added with the default row's value, keeping the row and the values it holds.
bool Kobal_Sqlite::addMissingColumns() {
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> present;
    int rc = sqlite3_prepare_v2(db, "pragma table_info(kobal_slotmachine_table)", -1, &statement, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* column = sqlite3_column_text(statement, 1);
            present.emplace_back(column ? reinterpret_cast<const char*>(column) : "");
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        ke::logAt(ke::LogLevel::Warning, "game", "sql failed ,reason is %s", sqlite3_errmsg(db));
        return false;
    }
    if (present.empty()) {
        return false; // no such table: the creation above has said why
    }
    for (const Column& c : kColumns) {
        bool found = false;
        for (const std::string& p : present) {
            found = found || ::strcasecmp(p.c_str(), c.name) == 0;
        }
        if (found) {
            continue;
        }
        ke::logAt(ke::LogLevel::Warning, "game",
                  "column %s is missing from kobal_slotmachine_table, adding it with the value %s", c.name,
                  c.defaultValue);
        std::string sql = std::string("alter table kobal_slotmachine_table add column ") + c.name +
                          (c.kind == ColumnKind::Text ? " text" : " integer") + " default " + c.defaultValue;
        if (!execSql(sql.c_str())) {
            return false;
        }
    }
    return true;
}

// A table without row ID 0 (someone deleted it) gets the default row back, so saves have a row to write.
bool Kobal_Sqlite::restoreMissingRow() {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "select count(*) from kobal_slotmachine_table where ID=0", -1, &statement,
                                nullptr);
    int rows = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            rows = sqlite3_column_int(statement, 0);
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) {
        ke::logAt(ke::LogLevel::Warning, "game", "sql failed ,reason is %s", sqlite3_errmsg(db));
        return false;
    }
    if (rows > 0) {
        return true;
    }
    ke::logAt(ke::LogLevel::Warning, "game", "the player row is missing, writing the default row");
    std::string names;
    std::string values;
    for (const Column& c : kColumns) {
        names += std::string(names.empty() ? "" : ",") + c.name;
        values += std::string(values.empty() ? "" : ",") + c.defaultValue;
    }
    std::string sql = "insert into kobal_slotmachine_table (" + names + ") values (" + values + ")";
    return execSql(sql.c_str());
}

bool Kobal_Sqlite::searchUserData(void* target) {
    auto* record = static_cast<Kobal_Sqlite*>(target);
    if (record) {
        record->rowsRead_ = 0;
        record->coercionsLogged_ = 0;
    }
    if (!openDatabase(false)) {
        return false;
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, kSelect, &Kobal_Sqlite::sqliteCallBack, target, &error);
    // (the connection stays open for the saves)
    bool ok = rc == SQLITE_OK;
    if (ok) {
        ke::log("search  success");
        if (record && record->rowsRead_ > 0) {
            record->recordRead_ = true;
        }
    } else {
        ke::logAt(ke::LogLevel::Warning, "game", "search failed ,reason is %s",
                  error ? error : sqlite3_errmsg(db));
    }
    sqlite3_free(error);
    if (ok && record && record->recordRead_) {
        if (record->rowsRead_ > 1) {
            ke::logAt(ke::LogLevel::Warning, "game",
                      "kobal_slotmachine_table holds %d rows with ID 0; the last one read is the record",
                      record->rowsRead_);
        }
        record->bringIntoRange();
    }
    if (!ok) {
        noteFailure(sqlite3_extended_errcode(db));
    }
    return ok;
}

// The values the game plays with: a level the formula can pay, experience below that level's need, a
// wallet of at least 0 coins and a name of at most kMaxNameBytes. A damaged or edited row is brought back
// here, and said.
void Kobal_Sqlite::bringIntoRange() {
    const int top = maxLevel();
    const int level = std::clamp(expLevel, 1, top);
    if (level != expLevel) {
        ke::logAt(ke::LogLevel::Warning, "game", "column expLevel: level %d is outside 1 to %d, read as %d",
                  expLevel, top, level);
        expLevel = level;
    }
    const int need = ExpProgressBar::getLevelUpTotalExp(expLevel);
    const int exp = std::clamp(currentExp, 0, need - 1);
    if (exp != currentExp) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "column currentExp: %d points are outside 0 to %d for level %d, read as %d", currentExp,
                  need - 1, expLevel, exp);
        currentExp = exp;
    }
    if (money < 0) {
        ke::logAt(ke::LogLevel::Warning, "game", "column money: %d coins are below 0, read as 0", money);
        money = 0;
    }
    const size_t length = name ? std::strlen(name) : 0;
    if (length > static_cast<size_t>(kMaxNameBytes)) {
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a UTF-8 character
        }
        std::string kept(name, cut);
        ke::logAt(ke::LogLevel::Warning, "game",
                  "column name: a name of %zu bytes is longer than %d, cut to \"%s\"", length, kMaxNameBytes,
                  shownValue(kept.c_str()).c_str());
        setName(kept.c_str());
    }
}

int Kobal_Sqlite::sqliteCallBack(void* target, int columnCount, char** values, char** columnNames) {
    auto* record = static_cast<Kobal_Sqlite*>(target);
    if (!record) {
        return 0;
    }
    // The record is row ID 0; any other row someone may have added is not ours.
    for (int i = 0; i < columnCount; ++i) {
        if (columnNames[i] && std::strcmp(columnNames[i], "ID") == 0 && values[i] &&
            parseInteger(values[i]).value != 0) {
            return 0;
        }
    }
    record->rowsRead_ += 1;

    for (int i = 0; i < columnCount; ++i) {
        const char* column = columnNames[i];
        const char* value = values[i];
        if (!column) {
            continue;
        }
        int index = 0;
        while (index < kColumnCount && std::strcmp(column, kColumns[index].name) != 0) {
            ++index;
        }
        if (index == kColumnCount || kColumns[index].kind == ColumnKind::Id) {
            continue; // ID and anything else
        }
        const Column& c = kColumns[index];
        if (!value) {
            ke::logAt(ke::LogLevel::Warning, "game", "column %s is empty, keeping its current value", column);
            continue;
        }
        if (c.kind == ColumnKind::Text) {
            record->setName(value);
            continue;
        }
        // A value that does not fit its field is read coerced, and said once per field and read.
        ParsedInteger parsed = parseInteger(value);
        const char* problem = nullptr;
        std::string result;
        if (c.kind == ColumnKind::Integer) {
            record->*(c.intField) = parsed.value;
            problem = !parsed.exact     ? "is not an integer"
                      : !parsed.inRange ? "is beyond the int range"
                                        : nullptr;
            result = std::to_string(parsed.value);
        } else {
            bool flag = parsed.value == 1;
            record->*(c.boolField) = flag;
            problem = !parsed.exact || (parsed.value != 0 && parsed.value != 1) ? "is not 0 or 1" : nullptr;
            result = flag ? "true" : "false";
        }
        const unsigned bit = 1u << index;
        if (problem && !(record->coercionsLogged_ & bit)) {
            record->coercionsLogged_ |= bit;
            ke::logAt(ke::LogLevel::Warning, "game", "column %s: stored value \"%s\" %s, read as %s", column,
                      shownValue(value).c_str(), problem, result.c_str());
        }
    }
    return 0;
}

bool Kobal_Sqlite::saveUserData() {
    if (!openDatabase(false)) {
        lastSaveFailed_ = true;
        return false;
    }
    if (!recordRead_) {
        // The record in memory is the default one, not the player's: writing it would replace their
        // progress.
        ke::logAt(ke::LogLevel::Error, "game", "update failed ,reason is %s",
                  "the stored record has not been read, so it is not overwritten");
        lastSaveFailed_ = true;
        return false;
    }
    // A file removed or replaced under the open connection would take the save and lose it.
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s was removed or replaced while the game ran",
                  dbPath.c_str());
        closeDatabase();
        problem_ = SaveProblem::Missing;
        lastSaveFailed_ = true;
        return false;
    }
    int rc = SQLITE_OK;
    if (!update_) {
        rc = sqlite3_prepare_v3(db, kUpdate, -1, SQLITE_PREPARE_PERSISTENT, &update_, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(update_, 1, name ? name : kDefaultName, -1, SQLITE_STATIC);
        const int ints[] = {money,
                            bonusLevel,
                            bonusRemainTime,
                            isSoundOpen ? 1 : 0,
                            day,
                            isDailyBonusUsed ? 1 : 0,
                            isRateUsed ? 1 : 0,
                            remainAdTouchTime,
                            canTouchAdRemainTime,
                            expLevel,
                            currentExp,
                            currentDailyBonusIndex,
                            isDailyBonusGet ? 1 : 0};
        for (int i = 0; i < static_cast<int>(sizeof ints / sizeof ints[0]); ++i) {
            sqlite3_bind_int(update_, i + 2, ints[i]);
        }
        rc = sqlite3_step(update_);
        sqlite3_reset(update_);
        sqlite3_clear_bindings(update_); // the name buffer may go
    }
    const int rows = rc == SQLITE_DONE ? sqlite3_changes(db) : 0;
    bool ok = false;
    if (rows == 1) {
        ke::log("update  success");
        ok = true;
    } else if (rows > 1) {
        // A table someone made without its primary key can hold the row twice: both now hold the record.
        ke::logAt(
            ke::LogLevel::Warning, "game",
            "update  success, but it wrote %d rows with ID 0: kobal_slotmachine_table has no primary key",
            rows);
        ok = true;
    } else if (rc == SQLITE_DONE) {
        ke::logAt(ke::LogLevel::Warning, "game", "update failed ,reason is %s", "there is no row with ID 0");
        problem_ = SaveProblem::Damaged;
    } else {
        ke::logAt(ke::LogLevel::Warning, "game", "update failed ,reason is %s", sqlite3_errmsg(db));
        noteFailure(sqlite3_extended_errcode(db));
    }
    afterSave(ok);
    return ok;
}

void Kobal_Sqlite::afterSave(bool ok) {
    lastSaveFailed_ = !ok;
    if (ok) {
        pendingPurchases_ = 0;
    }
    if (!wal_) {
        if (!ok) {
            closeDatabase(); // the next save starts on a fresh connection
        }
        return;
    }
    const std::string log = dbPath + "-wal";
    if (!ok) {
        // A commit whose sync failed may still have left whole frames in the log, which the next start
        // would take for a save. The log only grows at its end: cut it back to the last good save.
        if (fileSize(log) > walGoodSize_ && ::truncate(log.c_str(), static_cast<off_t>(walGoodSize_)) != 0) {
            ke::logAt(ke::LogLevel::Warning, "game", "cannot cut %s back: %s", log.c_str(),
                      std::strerror(errno));
        }
        closeDatabase(); // the next save starts on a fresh connection
        return;
    }
    if (++savesSinceCheckpoint_ >= g_savesPerCheckpoint) {
        // Into the database, and the log emptied: it starts again at its beginning.
        savesSinceCheckpoint_ = 0;
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    walGoodSize_ = fileSize(log);
}
