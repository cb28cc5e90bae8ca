// Kobal_Sqlite: the player record on real database files in temporary directories.
#include "Kobal_Sqlite.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int openFdCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return -1;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1; // the directory stream itself
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class KobalSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kobal-sqlite-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        previousWritable_ = ke::FileUtils::getInstance()->getWritablePath();
        useWritablePath(root_ + "/");
    }

    void TearDown() override {
        ke::FileUtils::getInstance()->setWritablePath(previousWritable_);
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    void useWritablePath(const std::string& path) { ke::FileUtils::getInstance()->setWritablePath(path); }

    // A fresh process: a new store over whatever is on disk.
    Kobal_Sqlite* restart() {
        Kobal_Sqlite::resetForTests();
        return Kobal_Sqlite::getInstance();
    }

    std::string folder() const { return root_ + "/KobalDataBaseFile/"; }
    std::string dbFile() const { return folder() + "slotMachine.db"; }

    // Runs SQL on the database file from outside the store; returns the first column of the last row.
    std::string query(const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        std::string result;
        char* error = nullptr;
        int rc = sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                return 0;
            },
            &result, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return result;
    }

    static void expectDefaults(const Kobal_Sqlite* r) {
        ASSERT_NE(r->name, nullptr);
        EXPECT_STREQ(r->name, "kobal_default_name");
        EXPECT_EQ(r->money, 50000);
        EXPECT_EQ(r->bonusLevel, 0);
        EXPECT_EQ(r->bonusRemainTime, 15);
        EXPECT_TRUE(r->isSoundOpen);
        EXPECT_EQ(r->day, -1);
        EXPECT_FALSE(r->isDailyBonusUsed);
        EXPECT_FALSE(r->isRateUsed);
        EXPECT_EQ(r->remainAdTouchTime, 5);
        EXPECT_EQ(r->canTouchAdRemainTime, 0);
        EXPECT_EQ(r->expLevel, 1);
        EXPECT_EQ(r->currentExp, 0);
        EXPECT_EQ(r->currentDailyBonusIndex, 0);
        EXPECT_FALSE(r->isDailyBonusGet);
    }

    std::string root_;
    std::string previousWritable_;
};

TEST_F(KobalSqliteTest, FirstStartCreatesFolderFileTableAndDefaultRow) {
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_EQ(log.countExact("file directory is no exist"), 1) << log.dump();
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_EQ(store->dbPath, dbFile());

    EXPECT_TRUE(store->init());
    EXPECT_TRUE(fs::is_regular_file(dbFile()));
    EXPECT_EQ(log.countExact("open database success"), 1);
    EXPECT_EQ(log.countExact("search  success"), 1);
    EXPECT_EQ(log.count("sql failed"), 0) << log.dump();
    expectDefaults(store);
    EXPECT_EQ(store->db, nullptr);

    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");
    EXPECT_EQ(query("select ID from kobal_slotmachine_table"), "0");
    // SQLite keeps the statement as written, with its first two words in capitals.
    EXPECT_EQ(
        query("select sql from sqlite_master where name='kobal_slotmachine_table'"),
        "CREATE TABLE kobal_slotmachine_table( ID integer primary key autoincrement,name text, money "
        "integer, bonusLevel integer, bonusRemainTime integer,isSoundOpen integer,day "
        "integer,isDailyBonusUsed integer,isRateUsed integer,remainAdTouchTime "
        "integer,canTouchAdRemainTime integer,expLevel integer,currentExp integer,currentDailyBonusIndex "
        "integer,isDailyBonusGet integer)");
}

TEST_F(KobalSqliteTest, SecondStartReadsTheLastSavedValuesAndKeepsOneRow) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    store->setName("Lucky Lin");
    store->money = 123456;
    store->bonusLevel = 3;
    store->bonusRemainTime = 201;
    store->isSoundOpen = false;
    store->day = 17;
    store->isDailyBonusUsed = true;
    store->isRateUsed = true;
    store->remainAdTouchTime = 2;
    store->canTouchAdRemainTime = 15;
    store->expLevel = 12;
    store->currentExp = 3456;
    store->currentDailyBonusIndex = 4;
    store->isDailyBonusGet = true;
    ke::LogCapture log;
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(log.countExact("update  success"), 1) << log.dump();
    store->money = 1; // changed but not saved: lost on restart

    log.clear();
    store = restart();
    expectDefaults(store);
    EXPECT_TRUE(store->init());
    EXPECT_EQ(log.countExact("sql failed ,reason is table kobal_slotmachine_table already exists"), 1)
        << log.dump();
    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");
    EXPECT_STREQ(store->name, "Lucky Lin");
    EXPECT_EQ(store->money, 123456);
    EXPECT_EQ(store->bonusLevel, 3);
    EXPECT_EQ(store->bonusRemainTime, 201);
    EXPECT_FALSE(store->isSoundOpen);
    EXPECT_EQ(store->day, 17);
    EXPECT_TRUE(store->isDailyBonusUsed);
    EXPECT_TRUE(store->isRateUsed);
    EXPECT_EQ(store->remainAdTouchTime, 2);
    EXPECT_EQ(store->canTouchAdRemainTime, 15);
    EXPECT_EQ(store->expLevel, 12);
    EXPECT_EQ(store->currentExp, 3456);
    EXPECT_EQ(store->currentDailyBonusIndex, 4);
    EXPECT_TRUE(store->isDailyBonusGet);
    EXPECT_EQ(query("select isSoundOpen || ',' || isRateUsed from kobal_slotmachine_table"), "0,1");
}

TEST_F(KobalSqliteTest, AnyNameIsStoredAndReadBackExactly) {
    const std::vector<std::string> names = {
        "O'Brien",
        "''",
        "x'); drop table kobal_slotmachine_table; --",
        "\"quoted\" and \\backslash\\ and %s %d",
        std::string(300, 'n'),
        std::string(150, '\''),
        "小猫咪幸运七",
        "七'七 \"7\" 😺",
        "",
    };
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    for (const std::string& name : names) {
        store = Kobal_Sqlite::getInstance();
        store->setName(name.c_str());
        ASSERT_TRUE(store->saveUserData()) << name;
        store = restart();
        ASSERT_TRUE(store->init()) << name;
        ASSERT_NE(store->name, nullptr);
        EXPECT_EQ(std::string(store->name), name);
        EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1") << name;
    }
}

TEST_F(KobalSqliteTest, BooleanColumnsAreTrueOnlyForOne) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    query("update kobal_slotmachine_table set isSoundOpen=2, isRateUsed=1, isDailyBonusUsed=-1, "
          "isDailyBonusGet='1', money='77abc' where ID=0");
    store = restart();
    ASSERT_TRUE(store->init());
    EXPECT_FALSE(store->isSoundOpen);
    EXPECT_TRUE(store->isRateUsed);
    EXPECT_FALSE(store->isDailyBonusUsed);
    EXPECT_TRUE(store->isDailyBonusGet);
    EXPECT_EQ(store->money, 77);
}

TEST_F(KobalSqliteTest, EmptyColumnsAndForeignRowsLeaveTheRecordAlone) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    query("update kobal_slotmachine_table set name=NULL, money=NULL, expLevel=7 where ID=0");
    query("insert into kobal_slotmachine_table values (5,'intruder',1,0,0,0,0,0,0,0,0,99,0,0,0)");
    ke::LogCapture log;
    store = restart();
    ASSERT_TRUE(store->init());
    EXPECT_STREQ(store->name, "kobal_default_name");
    EXPECT_EQ(store->money, 50000);
    EXPECT_EQ(store->expLevel, 7) << "only the row with ID 0 is the player's";
    EXPECT_EQ(log.count("is empty"), 2) << log.dump();
}

TEST_F(KobalSqliteTest, GarbageFileIsNeverTouchedAndTheDefaultsStay) {
    std::string binary(8192, '\0');
    for (size_t i = 0; i < binary.size(); ++i) {
        binary[i] = static_cast<char>((i * 131 + 7) & 0xff);
    }
    const std::vector<std::string> garbages = {
        "not a database",
        "SQLite format 2\n and then some text that goes on for a while",
        binary,
    };
    for (const std::string& garbage : garbages) {
        fs::create_directories(folder());
        writeFile(dbFile(), garbage);
        ke::LogCapture log;
        Kobal_Sqlite* store = restart();
        EXPECT_FALSE(store->init());
        expectDefaults(store);
        EXPECT_EQ(log.countExact("open database failed"), 1) << log.dump();
        EXPECT_EQ(log.count("is not an SQLite database"), 1);
        store->money = 999;
        EXPECT_FALSE(store->saveUserData());
        EXPECT_FALSE(store->saveUserData());
        EXPECT_EQ(log.countExact("open database failed"), 3);
        EXPECT_EQ(log.count("update  success"), 0);
        EXPECT_EQ(readFile(dbFile()), garbage) << "the file's bytes changed";
        EXPECT_FALSE(fs::exists(dbFile() + "-journal"));
        EXPECT_FALSE(fs::exists(dbFile() + "-wal"));
        EXPECT_EQ(store->db, nullptr);
    }
}

TEST_F(KobalSqliteTest, UnusableLocationKeepsDefaultsAndEverySaveRetries) {
    // A writable path below a regular file: nothing can be created there, even as root.
    writeFile(root_ + "/plain", "a file, not a folder");
    useWritablePath(root_ + "/plain/");
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_EQ(log.countExact("file directory is no exist"), 1);
    EXPECT_FALSE(store->init());
    expectDefaults(store);
    EXPECT_EQ(log.countExact("open database failed"), 1) << log.dump();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(store->saveUserData());
    }
    EXPECT_EQ(log.countExact("open database failed"), 4);
    EXPECT_EQ(readFile(root_ + "/plain"), "a file, not a folder");
}

TEST_F(KobalSqliteTest, ReadOnlyFolderKeepsDefaultsAndSavesFail) {
    fs::create_directories(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
    {
        std::ofstream probe(folder() + "probe");
        if (probe) {
            GTEST_SKIP() << "running with rights that ignore folder permissions";
        }
    }
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_FALSE(store->init());
    expectDefaults(store);
    EXPECT_FALSE(store->saveUserData());
    EXPECT_EQ(log.countExact("open database failed"), 2) << log.dump();
    EXPECT_FALSE(fs::exists(dbFile()));
}

TEST_F(KobalSqliteTest, ManySavesLeaveNoConnectionOpen) {
    Kobal_Sqlite* store = restart();
    const int before = openFdCount();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(store->init());
    EXPECT_EQ(openFdCount(), before);
    for (int i = 0; i < 200; ++i) {
        store->money = i;
        ASSERT_TRUE(store->saveUserData());
        ASSERT_EQ(store->db, nullptr);
    }
    EXPECT_EQ(openFdCount(), before);
    // Another connection can take the database exclusively.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "begin exclusive; commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(query("select money from kobal_slotmachine_table"), "199");
}

TEST_F(KobalSqliteTest, MissingRowIsReportedOnSaveAndRestoredOnStart) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    query("delete from kobal_slotmachine_table");
    ke::LogCapture log;
    store->money = 4242;
    EXPECT_FALSE(store->saveUserData()) << "an update that stored nothing is no success";
    EXPECT_EQ(log.count("update failed ,reason is"), 1) << log.dump();

    store = restart();
    EXPECT_TRUE(store->init());
    expectDefaults(store);
    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");
    store->money = 4242;
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(query("select money from kobal_slotmachine_table where ID=0"), "4242");
}

TEST_F(KobalSqliteTest, DatabaseRemovedWhilePlayingIsNotRecreatedEmpty) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    fs::remove(dbFile());
    ke::LogCapture log;
    EXPECT_FALSE(store->saveUserData());
    EXPECT_EQ(log.countExact("open database failed"), 1) << log.dump();
    EXPECT_FALSE(fs::exists(dbFile()));
    // The next start builds it again.
    store = restart();
    EXPECT_TRUE(store->init());
    EXPECT_TRUE(fs::exists(dbFile()));
}

} // namespace
