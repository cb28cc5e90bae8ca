// The lucky wheel played end to end by the real program, headless on a fresh data directory: the lobby's
// wheel button (the player's level set to 10 through the record, as the machine is locked below it),
// spins at two bets, and a last spin left in mid-turn by quitting. What the SQLite wallet holds afterwards
// is the start minus the stakes plus the prizes that the run's log reports; the prize of the spin that was
// left is never paid.
#include "ProgramChild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

bool execute(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return ok;
}

long long storedInt(const std::string& dbPath, const char* column) {
    long long value = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql =
            std::string("select ") + column + " from kobal_slotmachine_table where ID = 0";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// The numbers a log line pattern reports, in order.
std::vector<long long> reported(const std::string& output, const std::string& pattern) {
    std::vector<long long> values;
    const std::regex re(pattern);
    for (std::sregex_iterator it(output.begin(), output.end(), re), end; it != end; ++it) {
        values.push_back(std::stoll((*it)[1]));
    }
    return values;
}

long long sum(const std::vector<long long>& values) {
    long long total = 0;
    for (long long v : values) {
        total += v;
    }
    return total;
}

bool hasType(const nlohmann::json& node, const std::string& type) {
    if (node.at("type") == type) {
        return true;
    }
    for (const nlohmann::json& child : node.at("children")) {
        if (hasType(child, type)) {
            return true;
        }
    }
    return false;
}

TEST(WheelRun, TheWalletIsTheStartLessTheStakesPlusThePrizesTheLogReports) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string db = data + "/KobalDataBaseFile/slotMachine.db";

    // A first start makes the record; then the player is set up: level 10 (the wheel opens there), a name
    // (no first-run guide), 20000 coins, and today's daily bonus already collected (no pop-up over the
    // lobby).
    kt::ProgramRun first = kt::runKobalSlots(dir, {"--headless", "--mute", "--lang", "en", "--data-dir", data,
                                                   "--open", "title", "--seconds", "0.1"});
    ASSERT_EQ(first.status, 0) << first.output;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const long long start = 20000;
    ASSERT_TRUE(
        execute(db, "update kobal_slotmachine_table set expLevel = 10, currentExp = 0, name = 'Tester', "
                    "money = " +
                        std::to_string(start) + ", day = " + std::to_string(local.tm_mday) +
                        ", isDailyBonusGet = 1 where ID = 0"));

    // Loading, the lobby, the wheel's carousel button; spins at 100, at 300 and at 200, each given time
    // for the big-win pop-up to go; the last one left turning.
    const std::string dump = dir.file("wheel.json");
    kt::writeFile(dir.file("steps.txt"), "wait 8\n"
                                         "tap game_button_luckyspin/sprite_idle\n"
                                         "wait 1.5\n"
                                         "tap spin/button_spin\nwait 10\n"
                                         "tap spin/button_spin\nwait 10\n"
                                         "tap button_plus\ntap button_plus\n"
                                         "tap spin/button_spin\nwait 10\n"
                                         "tap spin/button_spin\nwait 10\n"
                                         "tap button_minus\n"
                                         "tap spin/button_spin\nwait 10\n"
                                         "tap spin/button_spin\nwait 1.5\n"
                                         "dump " +
                                             dump +
                                             "\n"
                                             "quit\n");
    kt::ProgramChild::Options options;
    options.env = {{"KOBAL_LOG_LEVEL", "info"}};
    kt::ProgramRun run = kt::runKobalSlots(
        dir, {"--headless", "--mute", "--lang", "en", "--data-dir", data, "--script", dir.file("steps.txt")},
        options);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::vector<long long> stakes = reported(run.output, R"(LuckySpinLayer: stake (\d+),)");
    const std::vector<long long> prizes = reported(run.output, R"(LuckySpinLayer: paid (\d+),)");
    ASSERT_EQ(stakes.size(), 6u) << run.output;
    EXPECT_EQ(stakes, (std::vector<long long>{100, 100, 300, 300, 200, 200}));
    ASSERT_EQ(prizes.size(), 5u) << "the last spin was left turning\n" << run.output;
    EXPECT_EQ(reported(run.output, R"(the prize of (\d+) is forfeit)").size(), 1u) << run.output;
    for (std::size_t i = 0; i < prizes.size(); ++i) {
        // A prize is the bet times one of the sectors' multipliers.
        const long long x10 = prizes[i] * 10 / stakes[i];
        EXPECT_TRUE(x10 == 1 || x10 == 5 || x10 == 20 || x10 == 50 || x10 == 100)
            << prizes[i] << " at " << stakes[i];
    }

    EXPECT_EQ(storedInt(db, "money"), start - sum(stakes) + sum(prizes));
    EXPECT_EQ(storedInt(db, "currentExp"), sum(stakes)) << "every stake fed its experience";
    EXPECT_NE(kt::readFile(data + "/UserDefault.xml").find("<bool key=\"key_LuckySpin\">true</bool>"),
              std::string::npos)
        << "the wheel is marked as opened";
    EXPECT_TRUE(hasType(nlohmann::json::parse(kt::readFile(dump)), "LuckySpinLayer"));
}

} // namespace
