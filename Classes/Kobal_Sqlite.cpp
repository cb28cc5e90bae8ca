#include "Kobal_Sqlite.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>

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
const char* const kUpdate = "update kobal_slotmachine_table set name=?1, money=?2, bonusLevel=?3, "
                            "bonusRemainTime=?4, isSoundOpen=?5, day=?6, isDailyBonusUsed=?7, isRateUsed=?8, "
                            "remainAdTouchTime=?9, canTouchAdRemainTime=?10, expLevel=?11, currentExp=?12, "
                            "currentDailyBonusIndex=?13, isDailyBonusGet=?14 where ID=0";

// A decimal integer as a C library parse reads it (leading blanks, sign, digits; the rest ignored),
// kept within the int range.
int parseInteger(const char* text) {
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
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

Kobal_Sqlite::Kobal_Sqlite() {
    reset();
}

void Kobal_Sqlite::reset() {
    closeDatabase();
    setDefaults();
    rowsRead_ = 0;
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
    money = 50000;
    bonusLevel = 0;
    bonusRemainTime = 15;
    isSoundOpen = true;
    day = -1;
    isDailyBonusUsed = false;
    isRateUsed = false;
    remainAdTouchTime = 5;
    canTouchAdRemainTime = 0;
    expLevel = 1;
    currentExp = 0;
    currentDailyBonusIndex = 0;
    isDailyBonusGet = false;
}

void Kobal_Sqlite::setName(const char* text) {
    char* fresh = copyName(text ? text : "");
    delete[] name;
    name = fresh;
}

bool Kobal_Sqlite::openDatabase(bool allowCreate) {
    closeDatabase();
    FileState state = inspectFile(dbPath);
    if (state == FileState::NotDatabase) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s is not an SQLite database; it is left untouched",
                  dbPath.c_str());
        return false;
    }
    if (state == FileState::Missing && !allowCreate) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s does not exist", dbPath.c_str());
        return false;
    }
    int flags = SQLITE_OPEN_READWRITE | (state == FileState::Missing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(dbPath.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        ke::logAt(ke::LogLevel::Error, "game", "open database failed");
        ke::logAt(ke::LogLevel::Error, "game", "%s: %s", dbPath.c_str(),
                  handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, 500);
    db = handle;
    return true;
}

void Kobal_Sqlite::closeDatabase() {
    if (db) {
        sqlite3_close(db);
        db = nullptr;
    }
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
    if (!openDatabase(true)) {
        return false;
    }
    ke::log("open database success");
    if (execSql(kCreateTable)) {
        execSql(kInsertDefault);
    }
    closeDatabase();

    rowsRead_ = 0;
    bool read = searchUserData(this);
    if (read && rowsRead_ == 0) {
        // The table is there but its row is not (a first start cut short between the table and the row):
        // put the default row back so that saves have a row to write.
        ke::logAt(ke::LogLevel::Warning, "game", "the player row is missing, writing the default row");
        bool repaired = openDatabase(false) && execSql(kInsertDefault);
        closeDatabase();
        return repaired;
    }
    return read;
}

bool Kobal_Sqlite::searchUserData(void* target) {
    if (!openDatabase(false)) {
        return false;
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, kSelect, &Kobal_Sqlite::sqliteCallBack, target, &error);
    bool ok = rc == SQLITE_OK;
    if (ok) {
        ke::log("search  success");
    } else {
        ke::logAt(ke::LogLevel::Warning, "game", "search failed ,reason is %s",
                  error ? error : sqlite3_errmsg(db));
    }
    sqlite3_free(error);
    closeDatabase();
    return ok;
}

int Kobal_Sqlite::sqliteCallBack(void* target, int columnCount, char** values, char** columnNames) {
    auto* record = static_cast<Kobal_Sqlite*>(target);
    if (!record) {
        return 0;
    }
    // The record is row ID 0; any other row someone may have added is not ours.
    for (int i = 0; i < columnCount; ++i) {
        if (columnNames[i] && std::strcmp(columnNames[i], "ID") == 0 && values[i] &&
            parseInteger(values[i]) != 0) {
            return 0;
        }
    }
    record->rowsRead_ += 1;

    struct IntColumn {
        const char* column;
        int Kobal_Sqlite::*field;
    };
    struct BoolColumn {
        const char* column;
        bool Kobal_Sqlite::*field;
    };
    static const IntColumn intColumns[] = {
        {"money", &Kobal_Sqlite::money},
        {"bonusLevel", &Kobal_Sqlite::bonusLevel},
        {"bonusRemainTime", &Kobal_Sqlite::bonusRemainTime},
        {"day", &Kobal_Sqlite::day},
        {"remainAdTouchTime", &Kobal_Sqlite::remainAdTouchTime},
        {"canTouchAdRemainTime", &Kobal_Sqlite::canTouchAdRemainTime},
        {"expLevel", &Kobal_Sqlite::expLevel},
        {"currentExp", &Kobal_Sqlite::currentExp},
        {"currentDailyBonusIndex", &Kobal_Sqlite::currentDailyBonusIndex},
    };
    static const BoolColumn boolColumns[] = {
        {"isSoundOpen", &Kobal_Sqlite::isSoundOpen},
        {"isDailyBonusUsed", &Kobal_Sqlite::isDailyBonusUsed},
        {"isRateUsed", &Kobal_Sqlite::isRateUsed},
        {"isDailyBonusGet", &Kobal_Sqlite::isDailyBonusGet},
    };

    for (int i = 0; i < columnCount; ++i) {
        const char* column = columnNames[i];
        const char* value = values[i];
        if (!column) {
            continue;
        }
        bool known = std::strcmp(column, "name") == 0;
        for (const auto& c : intColumns) {
            known = known || std::strcmp(column, c.column) == 0;
        }
        for (const auto& c : boolColumns) {
            known = known || std::strcmp(column, c.column) == 0;
        }
        if (!known) {
            continue; // ID and anything else
        }
        if (!value) {
            ke::logAt(ke::LogLevel::Warning, "game", "column %s is empty, keeping its current value", column);
            continue;
        }
        if (std::strcmp(column, "name") == 0) {
            record->setName(value);
            continue;
        }
        for (const auto& c : intColumns) {
            if (std::strcmp(column, c.column) == 0) {
                record->*(c.field) = parseInteger(value);
            }
        }
        for (const auto& c : boolColumns) {
            if (std::strcmp(column, c.column) == 0) {
                record->*(c.field) = parseInteger(value) == 1;
            }
        }
    }
    return 0;
}

bool Kobal_Sqlite::saveUserData() {
    if (!openDatabase(false)) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, kUpdate, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, name ? name : kDefaultName, -1, SQLITE_TRANSIENT);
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
            sqlite3_bind_int(statement, i + 2, ints[i]);
        }
        rc = sqlite3_step(statement);
    }
    bool ok = false;
    if (rc == SQLITE_DONE && sqlite3_changes(db) == 1) {
        ke::log("update  success");
        ok = true;
    } else if (rc == SQLITE_DONE) {
        ke::logAt(ke::LogLevel::Warning, "game", "update failed ,reason is %s", "there is no row with ID 0");
    } else {
        ke::logAt(ke::LogLevel::Warning, "game", "update failed ,reason is %s", sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    closeDatabase();
    return ok;
}
