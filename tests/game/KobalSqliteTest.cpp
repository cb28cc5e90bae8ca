// Kobal_Sqlite: the player record on real database files in temporary directories.
#include "Kobal_Sqlite.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Counts this process's open descriptors through Linux's /proc. It returns -1 when the listing
// cannot be opened, which ManySavesKeepOneConnectionThatClosingLetsGo rules out by asserting a
// positive count first.
int openFdCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return -1;
    }
    while (dirent* entry = ::readdir(dir)) {
        // Skips "." and ".."; the other entries are descriptor numbers.
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1; // the directory stream itself
}

// Opens at the end so that tellg gives the size. For a file that cannot be opened tellg gives -1,
// which is clamped to 0, and the result is an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Replaces the whole content. The folder must exist already, because the stream neither creates
// one nor reports the failure here; tests therefore make the folder first.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// After an interruption nanosleep leaves the remaining time in t, so the loop sleeps only the
// rest. 1500 ms is split into 1 second and 500000000 ns.
void sleepMs(int milliseconds) {
    timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Exit status of a forked child, or -1 when it did not exit normally.
int waitChild(pid_t pid) {
    // A signal can interrupt waitpid before the child has ended, so the wait is repeated;
    // otherwise status would be read without a result in it.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit code lies between 0 and 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another process holding the database exclusively (a second copy of the game, a backup tool): a child
// that takes BEGIN EXCLUSIVE in exclusive locking mode (so that readers of the write-ahead log are kept
// out too), says so through a pipe, keeps the lock for `holdMs` of real time and
// commits. SQLite's busy handler waits in real time, so the lock's release is real time too.
class LockHolder {
public:
    // Returns only when the child has the lock or has failed to get it, because the parent's read
    // blocks until the ready byte or the end of the pipe arrives. Callers check holding() before
    // they rely on the lock.
    LockHolder(const std::string& path, int holdMs) {
        int ready[2];
        if (::pipe(ready) != 0) {
            // With no pipe there is no child: pid_ stays -1, holding() is false and finish()
            // returns false without waiting.
            return;
        }
        pid_ = ::fork();
        // The child opens its own connection after the fork, since an SQLite connection must not
        // be carried across one.
        if (pid_ == 0) {
            ::close(ready[0]);
            sqlite3* db = nullptr;
            int code = 1;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "pragma locking_mode=exclusive; begin exclusive", nullptr, nullptr,
                             nullptr) == SQLITE_OK) {
                // Sent only once the exclusive transaction has begun. If opening or locking fails,
                // the child exits without writing and the parent reads an end of file instead.
                char byte = 1;
                code = ::write(ready[1], &byte, 1) == 1 ? 0 : 1;
                sleepMs(holdMs);
                // Exit code 0 needs both the byte to have been sent and the commit to succeed; a
                // failed commit turns it into 1.
                code = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK ? code : 1;
            }
            // In exclusive locking mode the lock outlives the commit and goes only when the
            // connection closes. The _exit that follows ends the child without running the exit
            // handlers it inherited from the test program.
            sqlite3_close(db);
            ::_exit(code);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end by now; with that end still open, a child that
        // died early would leave this read waiting forever.
        holding_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // Waits for the child even when a test leaves early on a failed assertion, so that it does not
    // hold the lock into the next test or stay behind as a zombie.
    ~LockHolder() { finish(); }

    bool holding() const { return holding_; }
    // Waits for the lock to be released; true when the child held it and committed.
    bool finish() {
        // A second call, such as the destructor's after an explicit finish(), finds pid_ at -1 and
        // repeats the stored result without waiting again.
        if (pid_ > 0) {
            status_ = waitChild(pid_);
            pid_ = -1;
        }
        return holding_ && status_ == 0;
    }

private:
    // -1 means there is no child to wait for: none was started, fork failed, or it has been
    // collected already.
    pid_t pid_ = -1;
    bool holding_ = false;
    int status_ = -1;
};

// Gives each test its own temporary directory and points the process-wide writable path at it, so
// the store builds its folder there. SetUp remembers the former path and TearDown puts it back; a
// test drives the store through restart(), init() and saveUserData(), and looks at the file
// through query().
class KobalSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a modifiable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kobal-sqlite-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Read before the path is replaced, since TearDown needs the old value.
        previousWritable_ = ke::FileUtils::getInstance()->getWritablePath();
        useWritablePath(root_ + "/");
    }

    void TearDown() override {
        // The timeout is static and outlives the store, so a test that shortened it would
        // otherwise change how long later tests wait.
        Kobal_Sqlite::setBusyTimeoutForTests(Kobal_Sqlite::kBusyTimeoutMs);
        ke::FileUtils::getInstance()->setWritablePath(previousWritable_);
        // The error_code overloads keep a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    void useWritablePath(const std::string& path) { ke::FileUtils::getInstance()->setWritablePath(path); }

    // A fresh process: a new store over whatever is on disk.
    Kobal_Sqlite* restart() {
        // Resetting first makes getInstance() build a new store, which holds the defaults until
        // init() has read the file. Tests go on with the returned pointer, not with one they had
        // before.
        Kobal_Sqlite::resetForTests();
        return Kobal_Sqlite::getInstance();
    }

    // Ends with a slash, so that file names can be appended directly, as dbFile() and the write
    // probe do.
    std::string folder() const { return root_ + "/KobalDataBaseFile/"; }
    std::string dbFile() const { return folder() + "slotMachine.db"; }

    // Runs SQL on the database file from outside the store; returns the first column of the last row.
    std::string query(const std::string& sql) {
        // Opened without the create flag, so a missing database fails the test instead of being
        // made by the check itself. Being a separate connection, it sees only what the store has
        // committed.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        std::string result;
        char* error = nullptr;
        // The callback runs once per row and overwrites the result, which is why the last row
        // wins. A statement without rows, such as an update, leaves the result empty, while a
        // stored NULL becomes the text "NULL".
        int rc = sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
                // Any other value would make sqlite3_exec stop and report an abort.
                return 0;
            },
            &result, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return result;
    }

    // A returning player's row: 777777 coins at level 12, saved by the store itself.
    void seedReturningPlayer() {
        Kobal_Sqlite* store = restart();
        ASSERT_TRUE(store->init());
        store->setName("Lucky Lin");
        store->money = 777777;
        store->expLevel = 12;
        store->currentExp = 345;
        ASSERT_TRUE(store->saveUserData());
        // Also needed by the lock tests: a connection left open here could keep the LockHolder
        // child from getting the database exclusively.
        store->closeDatabase(); // as the program does at its end
    }

    // Joins four columns into one text to compare, for example "Lucky Lin,777777,12,345". In SQL a
    // NULL in any of them makes the whole result NULL, so a lost value shows as well.
    std::string storedPlayer() {
        return query("select name || ',' || money || ',' || expLevel || ',' || currentExp from "
                     "kobal_slotmachine_table where ID=0");
    }

    // The record as it stands before init() has read anything, after a start that could not read,
    // and after a first start that wrote the default row. The null check comes first because
    // EXPECT_STREQ on the next line needs a real string to be useful.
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
    // Captured before restart(), because the missing folder is reported when the store is created
    // and not in init().
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_EQ(log.countExact("file directory is no exist"), 1) << log.dump();
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_EQ(store->dbPath, dbFile());

    EXPECT_TRUE(store->init());
    EXPECT_TRUE(fs::is_regular_file(dbFile()));
    EXPECT_EQ(log.countExact("open database success"), 1);
    EXPECT_EQ(log.countExact("search  success"), 1);
    // Creating the table must succeed on a first start. On later starts the same message is
    // expected, because the table already exists.
    EXPECT_EQ(log.count("sql failed"), 0) << log.dump();
    expectDefaults(store);
    EXPECT_NE(store->db, nullptr) << "the connection stays open for the saves";

    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");
    // Autoincrement would number the first row 1, so an ID of 0 shows that the row was inserted
    // with an explicit ID, the one that reads and saves look for.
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
    // Every field gets a value that differs from its default (sound off, day 17, and so on), so a
    // column that is not saved or not read back shows up as a default.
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
    // The new store starts from the defaults; the values of the old one reach it only through the
    // file, once init() runs.
    expectDefaults(store);
    EXPECT_TRUE(store->init());
    // Each start issues the create statement, and on an existing table SQLite refuses it. That
    // refusal is logged but does not make init() fail.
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
    // Booleans are stored as the integers 0 and 1, here false for the sound and true for the
    // rating.
    EXPECT_EQ(query("select isSoundOpen || ',' || isRateUsed from kobal_slotmachine_table"), "0,1");
}

// Any name is stored as it stands; one longer than the store keeps is read back cut (and said).
TEST_F(KobalSqliteTest, AnyNameIsStoredAndReadBackExactly) {
    // Quotes and the drop statement would break or change an SQL text built by plain joining, the
    // % signs a format string, and 150 quotes would double in length if escaped. The two long
    // names are over the 64 bytes kept on reading, and the Chinese ones have several bytes per
    // character.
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
        // The store that the previous round restarted and initialised is still in place, so it
        // takes the next name without another start.
        store = Kobal_Sqlite::getInstance();
        store->setName(name.c_str());
        ASSERT_TRUE(store->saveUserData()) << name;
        ke::LogCapture log;
        store = restart();
        ASSERT_TRUE(store->init()) << name;
        ASSERT_NE(store->name, nullptr);
        // The limit counts bytes, not characters: the 300-byte name comes back as its first 64
        // bytes, and shorter ones are unchanged.
        EXPECT_EQ(std::string(store->name), name.substr(0, Kobal_Sqlite::kMaxNameBytes));
        EXPECT_EQ(
            log.count("column name: a name of " + std::to_string(name.size()) + " bytes is longer than 64"),
            name.size() > 64 ? 1 : 0);
        EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1") << name;
        // The cut happens on reading only, so the column still holds all 300 bytes here. An empty
        // name has to be stored as empty text, since a NULL would come back from query() as
        // "NULL".
        EXPECT_EQ(query("select name from kobal_slotmachine_table"), name.empty() ? "" : name)
            << "stored as it stood";
    }
}

TEST_F(KobalSqliteTest, BooleanColumnsAreTrueOnlyForOne) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    // 2 and -1 would count as true in C++ but must read as false. SQLite turns the text '1' into
    // the integer 1 in an integer column, while '77abc' cannot be converted, stays text and is
    // read by its leading digits.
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
    // The two NULLs must leave their fields at the defaults and log one "is empty" line each.
    // Level 7 proves that the row was read at all.
    query("update kobal_slotmachine_table set name=NULL, money=NULL, expLevel=7 where ID=0");
    // Stored after row 0 and with level 99, so a read that did not select by ID would end with 99
    // instead of 7.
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
        // 131 is odd, so the sequence 7, 138, 13, ... passes through all 256 byte values before it
        // repeats, zero bytes included.
        binary[i] = static_cast<char>((i * 131 + 7) & 0xff);
    }
    // The first is shorter than an SQLite header, the second begins like one but has a 2 where a
    // real file has a 3, and the third is binary data of a plausible size.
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
        // A failed open is not remembered as final: each save tries again. With the one from
        // init() this makes three "open database failed" lines.
        EXPECT_FALSE(store->saveUserData());
        EXPECT_FALSE(store->saveUserData());
        EXPECT_EQ(log.countExact("open database failed"), 3);
        EXPECT_EQ(log.count("update  success"), 0);
        // The whole file is compared, and the side files are looked for as well, since SQLite
        // would leave a journal or log beside the database if it had begun to write.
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
    // The store notices the missing folder on creation, but making it cannot work here, so the
    // failure comes out in init() and in the saves.
    EXPECT_EQ(log.countExact("file directory is no exist"), 1);
    EXPECT_FALSE(store->init());
    expectDefaults(store);
    EXPECT_EQ(log.countExact("open database failed"), 1) << log.dump();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(store->saveUserData());
    }
    // One line from init() and one from each of the three saves.
    EXPECT_EQ(log.countExact("open database failed"), 4);
    EXPECT_EQ(readFile(root_ + "/plain"), "a file, not a folder");
}

// The checks of a read-only folder, as bits of a status: 0 when all hold.
enum ReadOnlyCheck {
    // Separate bits let one exit status carry several results from a forked child: 3 would mean
    // that init() succeeded and the record was wrong. The first and third bits are set when the
    // expected failure did not happen. All values stay below 256, which is what an exit status can
    // hold.
    kReadOnlyInitFailed = 1,
    kReadOnlyDefaults = 2,
    kReadOnlySaveFailed = 4,
    kReadOnlyLogged = 8,
    // Returned alone and outside the sum of the other bits (15), so it can be told apart by
    // equality.
    kReadOnlyIgnored = 64, // the folder could be written after all: rights that ignore permissions
};

TEST_F(KobalSqliteTest, ReadOnlyFolderKeepsDefaultsAndSavesFail) {
    fs::create_directories(folder());
    // 0555 lets the folder be listed and entered, but no file can be created in it.
    ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
    // Returns a status instead of using EXPECT, because it may run in a forked child, whose
    // assertion results would not reach the parent.
    auto check = [this]() {
        {
            // Trying to create a file is the real test of the rights, whatever the mode says. The
            // inner block closes the stream before the store starts.
            std::ofstream probe(folder() + "probe");
            if (probe) {
                // The cast gives both return statements of the lambda the type int, without which
                // its return type could not be deduced.
                return static_cast<int>(kReadOnlyIgnored);
            }
        }
        ke::LogCapture log;
        Kobal_Sqlite* store = restart();
        int failed = 0;
        failed |= store->init() ? kReadOnlyInitFailed : 0;
        failed |= std::strcmp(store->name, "kobal_default_name") == 0 && store->money == 50000 &&
                          store->expLevel == 1 && store->day == -1 && store->isSoundOpen
                      ? 0
                      : kReadOnlyDefaults;
        failed |= store->saveUserData() ? kReadOnlySaveFailed : 0;
        // Two failures to open are expected, one in init() and one in the save.
        failed |= log.countExact("open database failed") == 2 ? 0 : kReadOnlyLogged;
        return failed;
    };
    int failed = 0;
    if (::geteuid() != 0) {
        failed = check();
    } else {
        // Root writes anywhere: the check runs in a child that has become nobody, on a temp dir nobody
        // can reach but not write to.
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
        // Giving up root cannot be undone within a process, so a child does it and this process
        // keeps the rights TearDown may need. mkdtemp made the directory accessible to its owner
        // only, which is why its mode was widened just before.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const gid_t nobody = 65534;
            // The order matters: dropping the groups and changing the group both need root's
            // rights, so the user changes last.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                ::_exit(kReadOnlyIgnored);
            }
            ::_exit(check());
        }
        failed = waitChild(pid);
        ASSERT_GE(failed, 0) << "the unprivileged check did not exit normally";
    }
    // Skips only when the probe file could be written; a real result consists of the lower four
    // bits.
    if (failed == kReadOnlyIgnored) {
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_FALSE(failed & kReadOnlyInitFailed) << "init succeeded in a read-only folder";
    EXPECT_FALSE(failed & kReadOnlyDefaults) << "the record is not the default one";
    EXPECT_FALSE(failed & kReadOnlySaveFailed) << "a save succeeded in a read-only folder";
    EXPECT_FALSE(failed & kReadOnlyLogged)
        << "\"open database failed\" was not logged once by init and once by "
           "the save";
    EXPECT_FALSE(fs::exists(dbFile()));
}

TEST_F(KobalSqliteTest, ZeroByteFileGetsTheTableAndTheDefaultRow) {
    // An empty file is an empty database (an interrupted first start can leave one): the player gets a
    // save in it.
    fs::create_directories(folder());
    // The file exists but has no SQLite header, so it must be told apart from the garbage files,
    // which are refused.
    writeFile(dbFile(), "");
    Kobal_Sqlite* store = restart();
    EXPECT_TRUE(store->init());
    expectDefaults(store);
    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table where ID=0"), "1");
    // Shows that the row made in the empty file can be updated too, not only read.
    store->money = 60000;
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(query("select money from kobal_slotmachine_table"), "60000");
}

TEST_F(KobalSqliteTest, StartWaitsForAnotherProcessHoldingTheDatabase) {
    seedReturningPlayer();
    // The child keeps the lock for 1500 ms of real time, so this passes only while the store's
    // busy timeout is longer than that.
    LockHolder other(dbFile(), 1500);
    // Without this check the test would also pass when no lock had been taken, and would prove
    // nothing about waiting.
    ASSERT_TRUE(other.holding());
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_TRUE(store->init()) << log.dump();
    EXPECT_TRUE(other.finish());
    EXPECT_STREQ(store->name, "Lucky Lin");
    EXPECT_EQ(store->money, 777777);
    EXPECT_EQ(store->expLevel, 12);
    EXPECT_EQ(log.count("locked"), 0) << log.dump();
    // One coin more than was stored: 777778 in the file shows that the save started from the
    // record read after the wait, not from the defaults.
    store->money += 1;
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(storedPlayer(), "Lucky Lin,777778,12,345");
}

TEST_F(KobalSqliteTest, StartThatCouldNotReadNeverOverwritesTheStoredRecord) {
    seedReturningPlayer();
    // Each wait gives up after 100 ms, so even a few of them in a row fit into the 1200 ms for
    // which the child keeps the lock.
    Kobal_Sqlite::setBusyTimeoutForTests(100); // the other process holds the lock past the timeout
    LockHolder other(dbFile(), 1200);
    ASSERT_TRUE(other.holding());
    ke::LogCapture log;
    Kobal_Sqlite* store = restart();
    EXPECT_FALSE(store->init());
    EXPECT_TRUE(log.contains("search failed ,reason is database is locked")) << log.dump();
    expectDefaults(store); // play goes on with the defaults in memory
    ASSERT_TRUE(other.finish());

    // The lock is gone, yet nothing the player does now may replace the stored record.
    store->money = 50100;
    // Saving would now be possible, and 50100 coins at level 1 would replace 777777 at level 12.
    // The store therefore has to remember that its read failed and refuse every save until a new
    // start.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(store->saveUserData());
    }
    EXPECT_EQ(log.countExact("update failed ,reason is the stored record has not been read, so it is not "
                             "overwritten"),
              3)
        << log.dump();
    EXPECT_EQ(log.count("update  success"), 0);
    EXPECT_EQ(storedPlayer(), "Lucky Lin,777777,12,345");

    // The next start reads the player's progress again.
    store = restart();
    EXPECT_TRUE(store->init());
    EXPECT_EQ(store->money, 777777);
    EXPECT_EQ(store->expLevel, 12);
}

TEST_F(KobalSqliteTest, ProcessesStartingAtOnceShareOneTableAndRow) {
    // Four copies of the store start on a fresh folder at the same moment, fifty times over: none
    // may see the table without its row or trip over another's default row.
    for (int round = 0; round < 50; ++round) {
        std::error_code ignored;
        // The error code is ignored because the first round has no file to remove.
        fs::remove(dbFile(), ignored);
        // Used as a starting gate: nothing is written to it, and the children wait in read until
        // every write end is closed.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < 4; ++c) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                // The child has just closed its own copy of the write end. Had it kept that copy,
                // its read would never see the end of the pipe and it would wait for itself.
                char byte;
                (void)!::read(gate[0], &byte, 1); // returns when the parent closes the gate
                // Four children logging at once would mix their lines into the test's output; the
                // capture still collects them for the checks.
                ke::Log::setConsoleEnabled(false);
                ke::LogCapture log;
                Kobal_Sqlite* store = restart();
                // "UNIQUE" would come from a second insert of the row with ID 0, and "row is
                // missing" from seeing the table before its row. The final save shows that each
                // process can also write while the others do.
                bool ok = store->init() && store->money == 50000 && !log.contains("UNIQUE") &&
                          !log.contains("row is missing") && store->saveUserData();
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        int failures = 0;
        // All four are waited for before anything is asserted, so a failed round leaves no child
        // running and the row count below is taken after the last write.
        for (pid_t pid : children) {
            failures += waitChild(pid) == 0 ? 0 : 1;
        }
        ASSERT_EQ(failures, 0) << "round " << round;
        ASSERT_EQ(query("select count(*) from kobal_slotmachine_table"), "1") << "round " << round;
    }
}

TEST_F(KobalSqliteTest, MissingColumnsAreAddedWithTheirDefaultsKeepingTheRow) {
    struct Case {
        const char* what;
        const char* create; // an older table with the player's row
        const char* insert;
        // The columns the create statement leaves out, which init() must report and add.
        std::vector<std::string> missing;
    };
    // The gaps are at the end, in the middle and at the key, so a column has to be found by name
    // and not by position. The values follow the order of each case's own create statement. In the
    // last case the row has no ID, and adding the column must still make it the player's row.
    const std::vector<Case> cases = {
        {"the two last columns",
         "create table kobal_slotmachine_table( ID integer primary key autoincrement,name text, money "
         "integer, "
         "bonusLevel integer, bonusRemainTime integer,isSoundOpen integer,day integer,isDailyBonusUsed "
         "integer,isRateUsed integer,remainAdTouchTime integer,canTouchAdRemainTime integer,expLevel "
         "integer,currentExp integer)",
         "insert into kobal_slotmachine_table values (0,'Lucky Lin',777777,2,30,0,9,1,1,3,0,12,345)",
         {"currentDailyBonusIndex", "isDailyBonusGet"}},
        {"the name and a boolean in the middle",
         "create table kobal_slotmachine_table( ID integer primary key autoincrement, money integer, "
         "bonusLevel integer, bonusRemainTime integer,isSoundOpen integer,day integer,"
         "isRateUsed integer,remainAdTouchTime integer,canTouchAdRemainTime integer,expLevel "
         "integer,currentExp integer,currentDailyBonusIndex integer,isDailyBonusGet integer)",
         "insert into kobal_slotmachine_table values (0,777777,2,30,0,9,1,3,0,12,345,0,0)",
         {"name", "isDailyBonusUsed"}},
        {"the ID",
         "create table kobal_slotmachine_table(name text, money integer, bonusLevel integer, "
         "bonusRemainTime integer,isSoundOpen integer,day integer,isDailyBonusUsed integer,isRateUsed "
         "integer,remainAdTouchTime integer,canTouchAdRemainTime integer,expLevel integer,currentExp "
         "integer,currentDailyBonusIndex integer,isDailyBonusGet integer)",
         "insert into kobal_slotmachine_table values ('Lucky Lin',777777,2,30,0,9,1,1,3,0,12,345,0,0)",
         {"ID"}},
    };
    // All fifteen columns are checked in each case, so a column reported as missing although it is
    // there fails as well.
    const std::vector<std::string> allColumns = {"ID",
                                                 "name",
                                                 "money",
                                                 "bonusLevel",
                                                 "bonusRemainTime",
                                                 "isSoundOpen",
                                                 "day",
                                                 "isDailyBonusUsed",
                                                 "isRateUsed",
                                                 "remainAdTouchTime",
                                                 "canTouchAdRemainTime",
                                                 "expLevel",
                                                 "currentExp",
                                                 "currentDailyBonusIndex",
                                                 "isDailyBonusGet"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(dbFile(), ignored);
        fs::create_directories(folder());
        sqlite3* raw = nullptr;
        // The old table is made without the store, and sqlite3_open creates the file. The
        // connection closes before the store starts.
        ASSERT_EQ(sqlite3_open(dbFile().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.create, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.insert, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);

        ke::LogCapture log;
        Kobal_Sqlite* store = restart();
        EXPECT_TRUE(store->init()) << log.dump();
        for (const std::string& column : allColumns) {
            bool missing = std::find(c.missing.begin(), c.missing.end(), column) != c.missing.end();
            EXPECT_EQ(log.count("column " + column + " is missing"), missing ? 1 : 0) << column;
        }
        // The row's values are kept; the added columns read their defaults.
        EXPECT_EQ(store->money, 777777);
        EXPECT_EQ(store->expLevel, 12);
        EXPECT_EQ(store->currentExp, 345);
        EXPECT_EQ(store->day, 9);
        EXPECT_FALSE(store->isSoundOpen);
        EXPECT_TRUE(store->isRateUsed);
        EXPECT_EQ(store->currentDailyBonusIndex, 0);
        EXPECT_FALSE(store->isDailyBonusGet);
        // Only the second case lacks the name, and its list begins with "name"; there the player
        // gets the default, in the others the stored one.
        EXPECT_STREQ(store->name, c.missing.front() == "name" ? "kobal_default_name" : "Lucky Lin");
        EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");

        // The save must reach an old column and, in the first case, one that has just been added.
        // An update naming a column the table still lacked would log "no such column".
        store->money = 777778;
        store->isDailyBonusGet = true;
        EXPECT_TRUE(store->saveUserData()) << log.dump();
        EXPECT_EQ(log.count("no such column"), 0);
        log.clear();
        store = restart();
        EXPECT_TRUE(store->init());
        // The columns were added to the file and not just assumed in memory, so the second start
        // has nothing left to report.
        EXPECT_EQ(log.count("is missing"), 0) << log.dump();
        EXPECT_EQ(store->money, 777778);
        EXPECT_TRUE(store->isDailyBonusGet);
        EXPECT_EQ(store->expLevel, 12);
    }
}

TEST_F(KobalSqliteTest, CoercedValuesAreLoggedOncePerFieldAndRead) {
    struct Case {
        const char* column;
        const char* stored; // SQL literal
        std::string line;   // the log line, or "" when the value is read as it stands
        // Checks the field after reading. A function per case is needed because each one looks at
        // a different member.
        std::function<bool(const Kobal_Sqlite*)> read;
    };
    // The log text is made printable and short: the newline in "12\nx" appears as \x0a, and of 100
    // x's 60 are shown, followed by "...". The value 1e23 is too large for a 64-bit integer, so it
    // stays a real number whose text "1.0e+23" is read as its leading digit 1.
    const std::vector<Case> cases = {
        // Text in an integer column: the leading digits, or 0.
        {"money", "'77abc'", "column money: stored value \"77abc\" is not an integer, read as 77",
         [](const Kobal_Sqlite* r) { return r->money == 77; }},
        {"bonusLevel", "'abc'", "column bonusLevel: stored value \"abc\" is not an integer, read as 0",
         [](const Kobal_Sqlite* r) { return r->bonusLevel == 0; }},
        {"currentExp", "'12' || char(10) || 'x'",
         "column currentExp: stored value \"12\\x0ax\" is not an integer, read as 12",
         [](const Kobal_Sqlite* r) { return r->currentExp == 12; }},
        {"canTouchAdRemainTime", "printf('%.100c', 'x')",
         "column canTouchAdRemainTime: stored value \"" + std::string(60, 'x') +
             "...\" is not an integer, read as 0",
         [](const Kobal_Sqlite* r) { return r->canTouchAdRemainTime == 0; }},
        {"expLevel", "1e23", "column expLevel: stored value \"1.0e+23\" is not an integer, read as 1",
         [](const Kobal_Sqlite* r) { return r->expLevel == 1; }},
        // 64-bit integers: clamped to the int range.
        {"bonusRemainTime", "9999999999",
         "column bonusRemainTime: stored value \"9999999999\" is beyond the int range, read as 2147483647",
         [](const Kobal_Sqlite* r) { return r->bonusRemainTime == INT_MAX; }},
        {"day", "-9999999999",
         "column day: stored value \"-9999999999\" is beyond the int range, read as -2147483648",
         [](const Kobal_Sqlite* r) { return r->day == INT_MIN; }},
        // Booleans: true exactly for 1.
        {"isSoundOpen", "2", "column isSoundOpen: stored value \"2\" is not 0 or 1, read as false",
         [](const Kobal_Sqlite* r) { return !r->isSoundOpen; }},
        {"isDailyBonusUsed", "-1",
         "column isDailyBonusUsed: stored value \"-1\" is not 0 or 1, read as false",
         [](const Kobal_Sqlite* r) { return !r->isDailyBonusUsed; }},
        {"isRateUsed", "'1abc'", "column isRateUsed: stored value \"1abc\" is not 0 or 1, read as true",
         [](const Kobal_Sqlite* r) { return r->isRateUsed; }},
        // Values that fit are read silently.
        {"remainAdTouchTime", "-3", "", [](const Kobal_Sqlite* r) { return r->remainAdTouchTime == -3; }},
        {"currentDailyBonusIndex", "2147483647", "",
         [](const Kobal_Sqlite* r) { return r->currentDailyBonusIndex == INT_MAX; }},
        {"isDailyBonusGet", "1", "", [](const Kobal_Sqlite* r) { return r->isDailyBonusGet; }},
    };
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    std::string update = "update kobal_slotmachine_table set ";
    for (const Case& c : cases) {
        // The address comparison finds the last case, since c refers to the element itself. That
        // one ends the statement with the where clause, the others add a comma.
        update += std::string(c.column) + "=" + c.stored + (&c == &cases.back() ? " where ID=0" : ", ");
    }
    query(update);

    // Starting twice shows that a read corrects the values in memory only: the file still holds
    // the odd ones, and the second start logs the same lines again.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read == 0 ? "first read" : "second read");
        ke::LogCapture log;
        store = restart();
        ASSERT_TRUE(store->init());
        for (const Case& c : cases) {
            EXPECT_TRUE(c.read(store)) << c.column;
            // Counted by the column's prefix first, so that an additional line with a different
            // text about the same field fails too.
            EXPECT_EQ(log.count(std::string("column ") + c.column + ":"), c.line.empty() ? 0 : 1)
                << c.column << "\n"
                << log.dump();
            if (!c.line.empty()) {
                EXPECT_EQ(log.countExact(c.line), 1) << log.dump();
            }
        }
    }
    // A save writes the coerced values; they are read silently from then on.
    EXPECT_TRUE(store->saveUserData());
    // The save before this replaced the stored text and out-of-range numbers with what had been
    // read, for instance '77abc' with 77.
    ke::LogCapture log;
    store = restart();
    ASSERT_TRUE(store->init());
    EXPECT_EQ(log.count("stored value"), 0) << log.dump();
    EXPECT_EQ(store->money, 77);
}

// One connection from the start to the end: saves open nothing more, and closing it lets go of everything.
// Hostile or damaged values of the level, the experience and the wallet are read into the range the game
// plays with, each correction logged: a level 1 to 599 (the highest whose need fits an int), experience
// below that level's need, a wallet of 0 or more. The sanitizer builds run this table too.
TEST_F(KobalSqliteTest, LevelExperienceAndWalletAreReadIntoTheirRange) {
    const int top = Kobal_Sqlite::maxLevel();
    // The need of level n follows 10 * (n-1)^3 + 8000 * n. For 599 that is 2138471920 + 4792000 =
    // 2143263920; for 600 it would be 2154017990, above INT_MAX (2147483647), which is why 599 is
    // the top.
    const int topNeed = 2143263920; // 10 * 598^3 + 8000 * 599
    struct Case {
        const char* level;
        const char* exp;
        const char* money;
        int readLevel, readExp, readMoney;
        // Counts only the lines about the game's range. In the row with 9999999999 as money the
        // value is cut to INT_MAX, which is a valid wallet, so only level and experience count and
        // the total is 2.
        int corrections; // range lines logged
    } const cases[] = {
        {"12", "345", "777", 12, 345, 777, 0},
        {"599", "2143263919", "2147483647", 599, topNeed - 1, INT_MAX, 0},
        {"0", "0", "0", 1, 0, 0, 1},
        {"-5", "-1", "-1", 1, 0, 0, 3},
        {"'abc'", "'x'", "'y'", 1, 0, 0, 1},
        {"2147483647", "2147483647", "-2147483648", top, topNeed - 1, 0, 3},
        {"-2147483648", "8000", "50000", 1, 7999, 50000, 2},
        {"9999999999", "-9999999999", "9999999999", top, 0, INT_MAX, 2},
        {"1e30", "1e30", "1e30", 1, 1, 1, 0}, // read as their leading digit, which fits
        {"600", "0", "5", top, 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored level ") + c.level + ", exp " + c.exp + ", money " + c.money);
        Kobal_Sqlite* store = restart();
        ASSERT_TRUE(store->init());
        // Closed so that the values written from outside next go into a file the store no longer
        // has open.
        store->closeDatabase();
        query(std::string("update kobal_slotmachine_table set expLevel=") + c.level +
              ", currentExp=" + c.exp + ", money=" + c.money + " where ID=0");
        ke::LogCapture log;
        store = restart();
        ASSERT_TRUE(store->init());
        EXPECT_EQ(store->expLevel, c.readLevel);
        EXPECT_EQ(store->currentExp, c.readExp);
        EXPECT_EQ(store->money, c.readMoney);
        // Level, experience and wallet corrections are worded differently, hence three counts.
        // Experience is held below the need of the corrected level: a stored level of -2147483648
        // becomes 1, whose need is 8000, so 8000 is read as 7999.
        EXPECT_EQ(log.count(" is outside ") + log.count(" are outside ") + log.count(" are below 0"),
                  c.corrections)
            << log.dump();
        store->closeDatabase();
    }
}

// A table someone made without its primary key can hold row 0 twice: the start and every save say what
// they found and did, and both rows hold the saved record.
TEST_F(KobalSqliteTest, TwoRowsWithIdZeroAreReportedAsTheyAre) {
    Kobal_Sqlite* store = restart(); // makes the folder
    writeFile(dbFile(), "");         // an empty database
    // ID is a plain integer here, without the primary key that would refuse the second 0.
    query("create table kobal_slotmachine_table(ID integer, name text, money integer, bonusLevel integer, "
          "bonusRemainTime integer, isSoundOpen integer, day integer, isDailyBonusUsed integer, isRateUsed "
          "integer, remainAdTouchTime integer, canTouchAdRemainTime integer, expLevel integer, currentExp "
          "integer, currentDailyBonusIndex integer, isDailyBonusGet integer)");
    query("insert into kobal_slotmachine_table values (0,'Ann',100,0,15,1,-1,0,0,5,0,1,0,0,0)");
    query("insert into kobal_slotmachine_table values (0,'Bob',200,0,15,1,-1,0,0,5,0,1,0,0,0)");
    ke::LogCapture log;
    store = restart();
    ASSERT_TRUE(store->init());
    // The start succeeds in spite of the duplicate, but has to say so.
    EXPECT_EQ(log.count("kobal_slotmachine_table holds 2 rows with ID 0; the last one read is the record"), 1)
        << log.dump();
    store->money = 4242;
    log.clear();
    // The update selects by ID and so matches both rows. It counts as a success, with the number
    // of rows in the message.
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(log.count("update  success, but it wrote 2 rows with ID 0"), 1) << log.dump();
    // A count other than one must not be taken for a missing row; two rows and none are different
    // reports.
    EXPECT_EQ(log.count("no row with ID 0"), 0) << log.dump();
    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table where ID=0 and money=4242"), "2");
}

TEST_F(KobalSqliteTest, ManySavesKeepOneConnectionThatClosingLetsGo) {
    Kobal_Sqlite* store = restart();
    // Taken after the store exists but before init(), so the difference later is what the database
    // connection alone keeps open.
    const int before = openFdCount();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(store->init());
    ASSERT_TRUE(store->saveUserData());
    // Measured after a first save, when the connection has opened the files it needs for writing;
    // from then on the number must not grow.
    const int open = openFdCount();
    sqlite3* connection = store->db;
    ASSERT_NE(connection, nullptr);
    for (int i = 0; i < 250; ++i) { // past two emptyings of the log
        store->money = i;
        ASSERT_TRUE(store->saveUserData());
        // The same pointer after each save shows that no save closed and reopened the connection.
        ASSERT_EQ(store->db, connection);
    }
    EXPECT_EQ(openFdCount(), open);
    EXPECT_EQ(query("select money from kobal_slotmachine_table"), "249") << "another reader sees each save";
    store->closeDatabase();
    EXPECT_EQ(store->db, nullptr);
    // Back to the count before init(): closing releases the database and its side files, with
    // nothing left behind by the 250 saves.
    EXPECT_EQ(openFdCount(), before);
    EXPECT_FALSE(fs::exists(dbFile() + "-wal")) << "the log is folded into the database at the end";
    // Another connection can take the database exclusively.
    sqlite3* other = nullptr;
    // A transaction begun exclusively would fail if the store still held a lock on the file.
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "begin exclusive; commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(query("select money from kobal_slotmachine_table"), "249");
}

TEST_F(KobalSqliteTest, MissingRowIsReportedOnSaveAndRestoredOnStart) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    // Removed from outside while the store is open, so its next update matches no row. SQL treats
    // that as a success, and the store has to judge by the number of rows written.
    query("delete from kobal_slotmachine_table");
    ke::LogCapture log;
    store->money = 4242;
    EXPECT_FALSE(store->saveUserData()) << "an update that stored nothing is no success";
    EXPECT_EQ(log.count("update failed ,reason is"), 1) << log.dump();

    store = restart();
    EXPECT_TRUE(store->init());
    // The start puts the default row back. The 4242 coins of the failed save are gone, since they
    // were only in the old store's memory.
    expectDefaults(store);
    EXPECT_EQ(query("select count(*) from kobal_slotmachine_table"), "1");
    store->money = 4242;
    EXPECT_TRUE(store->saveUserData());
    EXPECT_EQ(query("select money from kobal_slotmachine_table where ID=0"), "4242");
}

TEST_F(KobalSqliteTest, DatabaseRemovedWhilePlayingIsNotRecreatedEmpty) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    // On Linux an open file can be removed and still be written through its descriptor. A save
    // into it would look fine but be lost, so the store must notice that the path is gone.
    fs::remove(dbFile());
    ke::LogCapture log;
    EXPECT_FALSE(store->saveUserData());
    EXPECT_EQ(log.countExact("open database failed"), 1) << log.dump();
    // A save must not make a new file, which would hold neither the table nor the player's row;
    // building one is left to init().
    EXPECT_FALSE(fs::exists(dbFile()));
    // The next start builds it again.
    store = restart();
    EXPECT_TRUE(store->init());
    EXPECT_TRUE(fs::exists(dbFile()));
}

// The wallet's two changes keep money within 0 ... INT_MAX whatever is paid in or staked, say when they
// could not do all that was asked (logged), and change the field alone: the screens save.
TEST_F(KobalSqliteTest, CreditsAreHeldWithinTheWalletAndStakesTakenOnlyWhenCovered) {
    Kobal_Sqlite* store = restart();
    ASSERT_TRUE(store->init());
    struct Case {
        const char* what;
        int money;
        // Wider than the wallet, so that amounts beyond an int arrive unchanged and can be refused
        // or capped.
        int64_t coins;
        bool answer;
        int after;
        const char* logged; // a piece of the line logged, or nullptr for none
    };
    // A credit that does not fit is paid in part and answers false: INT_MAX - 500 plus 501 stops
    // at INT_MAX. INT64_MAX on top of 1 would overflow even a 64-bit sum, so the limit has to be
    // checked without forming it. From INT_MIN a credit of INT_MAX reaches only -1, which becomes
    // 0.
    const Case credits[] = {
        {"an ordinary credit", 50000, 500, true, 50500, nullptr},
        {"nothing", 50000, 0, true, 50000, nullptr},
        {"up to the top exactly", INT_MAX - 500, 500, true, INT_MAX, nullptr},
        {"one past the top", INT_MAX - 500, 501, false, INT_MAX, "wallet is full, credit capped"},
        {"into a full wallet", INT_MAX, 1, false, INT_MAX, "wallet is full, credit capped"},
        {"the largest offer near the top", INT_MAX - 100, 2000000, false, INT_MAX, "wallet is full"},
        {"more than an int into an empty wallet", 0, int64_t{INT_MAX} + 1, false, INT_MAX, "wallet is full"},
        {"the largest 64-bit credit", 1, INT64_MAX, false, INT_MAX, "wallet is full"},
        {"a stored wallet below 0 that the credit lifts", -1000, 1500, true, 500, nullptr},
        {"a stored wallet below 0 that stays below", INT_MIN, INT_MAX, false, 0, "raised to 0"},
        {"a negative credit", 50000, -1, false, 50000, "a credit of -1 coins is refused"},
        {"the most negative credit", 50000, INT64_MIN, false, 50000, "is refused"},
    };
    // A stake is taken whole or not at all: 555 from a wallet of 554 leaves 554. A stake of 0
    // succeeds on an empty wallet but not on one at -10, because -10 does not cover 0.
    const Case stakes[] = {
        {"an ordinary stake", 50000, 500, true, 49500, nullptr},
        {"the whole wallet exactly", 555, 555, true, 0, nullptr},
        {"short by one", 554, 555, false, 554, "do not cover"},
        {"nothing from an empty wallet", 0, 0, true, 0, nullptr},
        {"one coin from an empty wallet", 0, 1, false, 0, "do not cover"},
        {"all of a full wallet", INT_MAX, INT_MAX, true, 0, nullptr},
        {"more than an int", INT_MAX, int64_t{INT_MAX} + 1, false, INT_MAX, "do not cover"},
        {"nothing from a stored wallet below 0", -10, 0, false, -10, "do not cover"},
        {"a negative stake", 50000, -500, false, 50000, "a stake of -500 coins is refused"},
        {"the most negative stake", 50000, INT64_MIN, false, 50000, "is refused"},
    };
    // Sets the wallet directly, so the cases do not depend on each other or on their order, and
    // captures the log anew for each one.
    auto check = [store](const Case& c, bool credit) {
        ke::LogCapture log;
        store->money = c.money;
        const bool answer = credit ? store->addMoney(c.coins) : store->spendMoney(c.coins);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(store->money, c.after) << c.what;
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.what << "\n" << log.dump();
        } else {
            // A change carried out in full must log nothing at all, not merely no warning about
            // the wallet.
            EXPECT_TRUE(log.lines().empty()) << c.what << "\n" << log.dump();
        }
    };
    for (const Case& c : credits) {
        check(c, true);
    }
    for (const Case& c : stakes) {
        check(c, false);
    }
    // The file still has the 50000 from the first start although the field changed in every round,
    // because neither call writes to the database.
    EXPECT_EQ(query("select money from kobal_slotmachine_table where ID=0"), "50000") << "nothing saved";
}

} // namespace
