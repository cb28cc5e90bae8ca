// The player record under failing I/O: every read, write, sync, lock upgrade and file open of a start and
// twenty saves is made to fail in turn (once, and from then on), and each time the game must go on,
// say what failed, never write a record it did not read, and leave the last good record for the next
// start to find.
#include "FaultVfs.h"
#include "Kobal_Sqlite.h"
#include "TempDir.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kt::FaultKind;
using kt::FaultVfs;

constexpr int kSaves = 20;

// The fourteen fields as the player would see them.
struct Record {
    std::string name;
    int money, bonusLevel, bonusRemainTime;
    bool isSoundOpen;
    int day;
    bool isDailyBonusUsed, isRateUsed;
    int remainAdTouchTime, canTouchAdRemainTime, expLevel, currentExp, currentDailyBonusIndex;
    bool isDailyBonusGet;

    auto tie() const {
        return std::tie(name, money, bonusLevel, bonusRemainTime, isSoundOpen, day, isDailyBonusUsed,
                        isRateUsed, remainAdTouchTime, canTouchAdRemainTime, expLevel, currentExp,
                        currentDailyBonusIndex, isDailyBonusGet);
    }
    bool operator==(const Record& other) const { return tie() == other.tie(); }

    std::string text() const {
        std::ostringstream out;
        out << "{" << (name.size() > 20 ? name.substr(0, 20) + "..." : name) << " money " << money
            << " level " << expLevel << " exp " << currentExp << " day " << day << "}";
        return out.str();
    }
};

// The record as a start reads it back: a name longer than the store keeps is cut.
Record asRead(Record record) {
    if (record.name.size() > static_cast<size_t>(Kobal_Sqlite::kMaxNameBytes)) {
        record.name.resize(Kobal_Sqlite::kMaxNameBytes);
    }
    return record;
}

Record recordOf(const Kobal_Sqlite* r) {
    return {r->name ? r->name : "",    r->money,          r->bonusLevel,
            r->bonusRemainTime,        r->isSoundOpen,    r->day,
            r->isDailyBonusUsed,       r->isRateUsed,     r->remainAdTouchTime,
            r->canTouchAdRemainTime,   r->expLevel,       r->currentExp,
            r->currentDailyBonusIndex, r->isDailyBonusGet};
}

void apply(const Record& record, Kobal_Sqlite* r) {
    r->setName(record.name.c_str());
    r->money = record.money;
    r->bonusLevel = record.bonusLevel;
    r->bonusRemainTime = record.bonusRemainTime;
    r->isSoundOpen = record.isSoundOpen;
    r->day = record.day;
    r->isDailyBonusUsed = record.isDailyBonusUsed;
    r->isRateUsed = record.isRateUsed;
    r->remainAdTouchTime = record.remainAdTouchTime;
    r->canTouchAdRemainTime = record.canTouchAdRemainTime;
    r->expLevel = record.expLevel;
    r->currentExp = record.currentExp;
    r->currentDailyBonusIndex = record.currentDailyBonusIndex;
    r->isDailyBonusGet = record.isDailyBonusGet;
}

const Record kDefaults = {"kobal_default_name", 50000, 0, 15, true, -1, false, false, 5, 0, 1, 0, 0, false};
const Record kReturningPlayer = {"Lucky Lin", 777777, 2, 120, false, 9, true, true, 3, 10, 12, 345, 4, true};

// What save `i` (1 to kSaves) writes: every field changes, and save 7 carries a name long enough to
// spill over its page, which save 8 gives back (a start reads it cut, asRead).
Record plannedSave(int i) {
    std::string name = "player " + std::to_string(i) + "'s";
    if (i == 7) {
        name += std::string(5000, 'n');
    }
    return {name,   777777 + i * 1111, i % 5, 100 - i,    i % 2 == 1, i % 28 + 1, i % 3 == 0,
            i > 10, 5 - i % 6,         i * 5, 12 + i / 4, i * 77,     i % 7,      i % 2 == 0};
}

enum class Start { First, Returning };

const char* startName(Start start) {
    return start == Start::First ? "FirstStart" : "ReturningPlayer";
}

void PrintTo(Start start, std::ostream* out) {
    *out << startName(start);
}

// Runs SQL on a database file through the real file system; the first column of the last row.
std::string queryFile(const std::string& path, const std::string& sql, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    std::string result = "<no result>";
    if (sqlite3_open_v2(path.c_str(), &db, flags, "unix") != SQLITE_OK) {
        sqlite3_close(db);
        return "<cannot open>";
    }
    char* error = nullptr;
    int rc = sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
            return 0;
        },
        &result, &error);
    if (rc != SQLITE_OK) {
        result = std::string("<error: ") + (error ? error : sqlite3_errstr(rc)) + ">";
    }
    sqlite3_free(error);
    sqlite3_close(db);
    return result;
}

class SaveFaultTest : public ::testing::TestWithParam<std::tuple<Start, FaultKind>> {
protected:
    // Twenty saves empty the write-ahead log into the database twice.
    static void SetUpTestSuite() {
        FaultVfs::install();
        Kobal_Sqlite::setSavesPerCheckpointForTests(7);
    }
    static void TearDownTestSuite() {
        Kobal_Sqlite::setSavesPerCheckpointForTests(Kobal_Sqlite::kSavesPerCheckpoint);
        FaultVfs::uninstall();
    }

    void SetUp() override {
        previousWritable_ = ke::FileUtils::getInstance()->getWritablePath();
        ke::Log::setConsoleEnabled(false); // thousands of expected failures
    }

    void TearDown() override {
        ke::Log::setConsoleEnabled(true);
        FaultVfs::setUnlockObserver(nullptr);
        FaultVfs::reset();
        ke::FileUtils::getInstance()->setWritablePath(previousWritable_);
    }

    // A fresh data directory for one run, with the player's record as the start finds it.
    void prepare(Start start) {
        FaultVfs::reset();
        run_ += 1;
        std::error_code ignored;
        if (!dataDir_.empty()) {
            fs::remove_all(dataDir_, ignored);
        }
        dataDir_ = temp_.path() + "run-" + std::to_string(run_) + "/";
        fs::create_directories(dataDir_);
        ke::FileUtils::getInstance()->setWritablePath(dataDir_);
        if (start == Start::Returning) {
            Kobal_Sqlite::resetForTests();
            Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
            ASSERT_TRUE(store->init());
            apply(kReturningPlayer, store);
            ASSERT_TRUE(store->saveUserData());
        }
        FaultVfs::reset();
    }

    std::string dbFile() const { return dataDir_ + "KobalDataBaseFile/slotMachine.db"; }

    struct Outcome {
        bool initOk = false;
        int lastSaved = 0; // the last save that returned true, 0 for none
        int syncs = 0;     // syncs the saves made
        std::string problems;
    };

    // A start and twenty saves, as the game makes them; the rules that must hold while the fault lasts.
    Outcome play(Start start) {
        Outcome outcome;
        std::ostringstream problems;
        ke::LogCapture log;
        Kobal_Sqlite::resetForTests();
        Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
        outcome.initOk = store->init();
        const Record before = start == Start::Returning ? kReturningPlayer : kDefaults;
        if (outcome.initOk && !(recordOf(store) == before)) {
            problems << "the start read " << recordOf(store).text() << ", the file held " << before.text()
                     << "; ";
        }
        if (!outcome.initOk && !(recordOf(store) == kDefaults)) {
            problems << "a start that failed left " << recordOf(store).text() << " instead of the defaults; ";
        }
        if (!outcome.initOk && !log.contains("the record was not read")) {
            problems << "a start that failed did not say so; ";
        }
        const int syncsBefore = FaultVfs::counts().sync;
        for (int i = 1; i <= kSaves; ++i) {
            apply(plannedSave(i), store);
            log.clear();
            bool saved = store->saveUserData();
            if (saved) {
                outcome.lastSaved = i;
            }
            if (saved && !outcome.initOk) {
                problems << "save " << i << " wrote a record the start had not read; ";
            }
            if (!saved && !log.contains("update failed ,reason is") &&
                !log.contains("open database failed")) {
                problems << "save " << i << " failed without saying why: " << log.dump() << "; ";
            }
        }
        outcome.syncs = FaultVfs::counts().sync - syncsBefore;
        outcome.problems = problems.str();
        return outcome;
    }

    // After the fault: the file is sound, no start left a table without its row, and a clean start
    // finds the last good record and can save again.
    std::string check(Start start, const Outcome& outcome) {
        std::ostringstream problems;
        // The file as the fault left it, checked on a copy (reading it may roll back a journal, which is
        // the next start's work).
        const std::string copy = dataDir_ + "copy.db";
        std::error_code ignored;
        if (fs::exists(dbFile())) {
            fs::copy_file(dbFile(), copy, fs::copy_options::overwrite_existing, ignored);
            for (const char* companion : {"-journal", "-wal"}) {
                if (fs::exists(dbFile() + companion)) {
                    fs::copy_file(dbFile() + companion, copy + companion,
                                  fs::copy_options::overwrite_existing, ignored);
                }
            }
            std::string integrity = queryFile(copy, "pragma integrity_check");
            if (integrity != "ok") {
                problems << "integrity check: " << integrity << "; ";
            }
            std::string tables =
                queryFile(copy, "select count(*) from sqlite_master where name='kobal_slotmachine_table'");
            if (tables == "1") {
                std::string rows = queryFile(copy, "select count(*) from kobal_slotmachine_table where ID=0");
                if (rows != "1") {
                    problems << "the table was left with " << rows << " player rows; ";
                }
            }
        }

        // The record the clean start may find, and the one after it when a save that failed may have
        // been written all the same.
        const Record before = start == Start::Returning ? kReturningPlayer : kDefaults;
        const Record last = asRead(outcome.lastSaved > 0 ? plannedSave(outcome.lastSaved) : before);
        const bool nextAllowed = outcome.initOk && outcome.lastSaved < kSaves;
        const Record next = nextAllowed ? asRead(plannedSave(outcome.lastSaved + 1)) : last;
        Kobal_Sqlite::resetForTests();
        Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
        if (!store->init()) {
            problems << "the clean start after the fault could not read the record; ";
        } else {
            Record found = recordOf(store);
            if (!(found == last) && !(found == next)) {
                problems << "the clean start found " << found.text() << ", expected " << last.text()
                         << (nextAllowed ? " or " + next.text() : "") << "; ";
            }
            store->money += 1;
            if (!store->saveUserData()) {
                problems << "the clean start could not save; ";
            }
        }
        std::string integrity = queryFile(dbFile(), "pragma integrity_check");
        if (integrity != "ok") {
            problems << "integrity check after the clean start: " << integrity << "; ";
        }
        return problems.str();
    }

    kt::TempDir temp_;
    std::string dataDir_;
    std::string previousWritable_;
    int run_ = 0;
};

TEST_P(SaveFaultTest, EveryCallFailingInTurnKeepsTheLastGoodRecord) {
    const Start start = std::get<0>(GetParam());
    const FaultKind kind = std::get<1>(GetParam());

    // A clean run first, to count the calls.
    prepare(start);
    Outcome clean = play(start);
    ASSERT_TRUE(clean.initOk);
    ASSERT_EQ(clean.lastSaved, kSaves);
    ASSERT_EQ(clean.problems, "");
    // One sync a save; when the log starts (the first save, and the one after each emptying) one more for
    // its header, and two for each emptying.
    EXPECT_LE(clean.syncs, kSaves + 1 + 3 * (kSaves / 7));
    const int calls = FaultVfs::counts().of(kind);
    ASSERT_EQ(check(start, clean), "");
    ASSERT_GT(calls, 0);

    int fired = 0;
    int failedStarts = 0;
    for (bool sticky : {false, true}) {
        for (int k = 1; k <= calls; ++k) {
            prepare(start);
            FaultVfs::arm(kind, k, sticky);
            Outcome outcome = play(start);
            FaultVfs::disarm();
            fired += FaultVfs::fired() ? 1 : 0;
            failedStarts += outcome.initOk ? 0 : 1;
            std::string problems = outcome.problems + check(start, outcome);
            ASSERT_EQ(problems, "") << faultKindName(kind) << " call " << k << " of " << calls
                                    << (sticky ? " and every later one" : "") << " failing";
        }
    }
    EXPECT_EQ(fired, 2 * calls) << "every armed fault met its call";
    std::printf("%s faults: %d calls in a clean start and %d saves, each failed once and from then on; %d of "
                "those starts could not read the record\n",
                faultKindName(kind), calls, kSaves, failedStarts);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         ::testing::Combine(::testing::Values(Start::First, Start::Returning),
                                            ::testing::Values(FaultKind::Open, FaultKind::Read,
                                                              FaultKind::Write, FaultKind::Sync,
                                                              FaultKind::Lock, FaultKind::Busy)),
                         [](const ::testing::TestParamInfo<SaveFaultTest::ParamType>& p) {
                             std::string kind = faultKindName(std::get<1>(p.param));
                             kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
                             return std::string(startName(std::get<0>(p.param))) + kind;
                         });

// Whatever a connection commits on the first start, another process reading the file at that moment
// sees either no table or the table with its row.
TEST(FirstStartTest, TheTableIsNeverCommittedWithoutItsRow) {
    kt::TempDir temp;
    const std::string previous = ke::FileUtils::getInstance()->getWritablePath();
    ke::FileUtils::getInstance()->setWritablePath(temp.path());
    const std::string db = temp.path() + "KobalDataBaseFile/slotMachine.db";
    FaultVfs::install();
    int looks = 0;
    std::vector<std::string> seen;
    FaultVfs::setUnlockObserver([&]() {
        ++looks;
        std::string tables =
            queryFile(db, "select count(*) from sqlite_master where name='kobal_slotmachine_table'",
                      SQLITE_OPEN_READONLY);
        std::string rows = tables == "1"
                               ? queryFile(db, "select count(*) from kobal_slotmachine_table where ID=0",
                                           SQLITE_OPEN_READONLY)
                               : "-";
        seen.push_back(tables + " table, " + rows + " rows");
    });
    Kobal_Sqlite::resetForTests();
    EXPECT_TRUE(Kobal_Sqlite::getInstance()->init());
    FaultVfs::setUnlockObserver(nullptr);
    FaultVfs::uninstall();
    ke::FileUtils::getInstance()->setWritablePath(previous);

    EXPECT_GT(looks, 0);
    for (const std::string& s : seen) {
        EXPECT_TRUE(s == "0 table, - rows" || s == "1 table, 1 rows") << s;
    }
}

} // namespace
