// The lucky wheel played end to end by the real program, headless on a fresh data directory: the lobby's
// wheel button (the player's level set to 10 through the record, as the machine is locked below it),
// spins at two bets, and a last spin left in mid-turn by quitting. What the SQLite wallet holds afterwards
// is the start minus the stakes plus the prizes that the run's log reports; the prize of the spin that was
// left is never paid.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

TEST(WheelRun, TheWalletIsTheStartLessTheStakesPlusThePrizesTheLogReports) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string db = kt::recordPath(data);

    // A first start makes the record; then the player is set up: level 10 (the wheel opens there), a name
    // (no first-run guide), 20000 coins, and today's daily bonus already collected (no pop-up over the
    // lobby).
    const long long start = 20000;
    ASSERT_TRUE(kt::makeRecord(dir, data,
                               "expLevel = 10, currentExp = 0, name = 'Tester', money = " +
                                   std::to_string(start) + ", isDailyBonusGet = 1"));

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

    const std::vector<long long> stakes = kt::reported(run.output, R"(LuckySpinLayer: stake (\d+),)");
    const std::vector<long long> prizes = kt::reported(run.output, R"(LuckySpinLayer: paid (\d+),)");
    ASSERT_EQ(stakes.size(), 6u) << run.output;
    EXPECT_EQ(stakes, (std::vector<long long>{100, 100, 300, 300, 200, 200}));
    ASSERT_EQ(prizes.size(), 5u) << "the last spin was left turning\n" << run.output;
    EXPECT_EQ(kt::reported(run.output, R"(the prize of (\d+) is forfeit)").size(), 1u) << run.output;
    for (std::size_t i = 0; i < prizes.size(); ++i) {
        // A prize is the bet times one of the sectors' multipliers.
        const long long x10 = prizes[i] * 10 / stakes[i];
        EXPECT_TRUE(x10 == 1 || x10 == 5 || x10 == 20 || x10 == 50 || x10 == 100)
            << prizes[i] << " at " << stakes[i];
    }

    EXPECT_EQ(kt::storedInt(db, "money"), start - kt::sum(stakes) + kt::sum(prizes));
    EXPECT_EQ(kt::storedInt(db, "currentExp"), kt::sum(stakes)) << "every stake fed its experience";
    EXPECT_NE(kt::readFile(data + "/UserDefault.xml").find("<bool key=\"key_LuckySpin\">true</bool>"),
              std::string::npos)
        << "the wheel is marked as opened";
    EXPECT_TRUE(kt::hasType(nlohmann::json::parse(kt::readFile(dump)), "LuckySpinLayer"));
}

} // namespace
