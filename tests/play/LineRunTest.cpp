// A whole visit to the 777 slot by the real program on a fresh data directory, as a player makes it: the
// first-run name and the day's bonus, the lobby's 777 button, fewer lines and a higher bet, five spins by
// hand, an automatic series of 10, and the title bar's way back to the lobby. Afterwards the SQLite record
// must hold what the run's own log says was staked and paid (start - stakes + wins), and the experience the
// stakes earned. The draws are the program's own, so the figures differ from run to run; the books must
// balance in all.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int kStartMoney = 50000 + 500; // a new player's wallet and the first day's bonus
constexpr int kStake = 2 * 200;          // two lines at 200 a line

struct Books {
    int paidSpins = 0;
    int freeSpins = 0;
    long long stakes = 0;
    long long wins = 0;  // paid into the wallet
    int lastWallet = -1; // as the last stake or payment left it
};

// The line slot's own lines: "line slot: paid spin, stake S, win W, wallet M" at every spin and
// "line slot: paid W, wallet M" when a win is paid.
Books readBooks(const std::string& output) {
    Books books;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("line slot: ");
        if (at == std::string::npos) {
            continue;
        }
        const char* text = line.c_str() + at;
        char kind[8] = {};
        int stake = 0, win = 0, wallet = 0;
        if (std::sscanf(text, "line slot: %7s spin, stake %d, win %d, wallet %d", kind, &stake, &win,
                        &wallet) == 4) {
            (std::string(kind) == "free" ? books.freeSpins : books.paidSpins) += 1;
            books.stakes += stake;
            books.lastWallet = wallet;
        } else if (std::sscanf(text, "line slot: paid %d, wallet %d", &win, &wallet) == 2) {
            books.wins += win;
            books.lastWallet = wallet;
        }
    }
    return books;
}

struct Record {
    int money = -1;
    int expLevel = -1;
    int currentExp = -1;
};

Record readRecord(const std::string& dbPath) {
    Record r;
    r.money = static_cast<int>(kt::storedInt(dbPath, "money"));
    r.expLevel = static_cast<int>(kt::storedInt(dbPath, "expLevel"));
    r.currentExp = static_cast<int>(kt::storedInt(dbPath, "currentExp"));
    return r;
}

TEST(LineRunTest, AVisitFromTheLobbyBalancesTheBooks) {
    kt::TempDir dir;
    const std::string inLine = dir.file("in-line.json");
    const std::string back = dir.file("back.json");
    std::string steps =
        // The loading screen, the first-run guide (three texts, the name, the last text) and the day's bonus.
        "wait 8\n"
        "tap sprite_next\ntap sprite_next\ntap sprite_next\n"
        "tap input_name\ntype Tester\ntap button_ok\ntap sprite_next\nwait 1\n"
        "tap button_get\nwait 2\n"
        // The carousel's first button, the 777 slot.
        "tap game_button_line/sprite_idle\nwait 1\n"
        "dump " +
        inLine +
        "\n"
        // Two lines at 200 a line.
        "tap button_line_minus\ntap button_line_minus\ntap button_line_minus\ntap button_money_plus\n";
    for (int spin = 0; spin < 5; ++spin) {
        // Long enough for the free spins a spin may bring, and the free spins those bring (virtual time is
        // cheap): the next press must find the machine idle.
        steps += "tap button_spin\nwait 150\n";
    }
    steps += "tap button_auto\nwait 0.5\ntap button_node/button_auto_10\nwait 900\n"
             // Back to the lobby through the title bar's options.
             "tap button_options\nwait 0.5\ntap panel_option/button_mainmenu_en\nwait 1\n"
             "dump " +
             back + "\nquit\n";
    kt::writeFile(dir.file("steps.txt"), steps);

    kt::ProgramChild::Options options;
    options.limitSeconds = 300;
    options.env["KOBAL_LOG_LEVEL"] = "info";
    kt::ProgramRun run = kt::runKobalSlots(dir,
                                           {"--headless", "--lang", "en", "--mute", "--data-dir",
                                            dir.file("data"), "--script", dir.file("steps.txt")},
                                           options);
    ASSERT_EQ(run.status, 0) << run.output;

    const nlohmann::json there = nlohmann::json::parse(kt::readFile(inLine));
    EXPECT_EQ(kt::screens(there), std::vector<std::string>{"LineLayer"}) << "the 777 button opens the slot";
    const nlohmann::json home = nlohmann::json::parse(kt::readFile(back));
    EXPECT_EQ(kt::screens(home), std::vector<std::string>{"StartMenuLayer"})
        << "and the title bar leads back";
    EXPECT_NE(kt::readFile(dir.file("data/UserDefault.xml")).find("<bool key=\"key_777\">true</bool>"),
              std::string::npos);

    const Books books = readBooks(run.output);
    EXPECT_EQ(books.paidSpins, 15) << "five by hand and ten automatic\n" << run.output;
    EXPECT_EQ(books.stakes, static_cast<long long>(books.paidSpins) * kStake);
    EXPECT_NE(run.output.find("autoTime is 0"), std::string::npos) << "the series ran to its end";

    const Record record = readRecord(dir.file("data/KobalDataBaseFile/slotMachine.db"));
    EXPECT_EQ(record.money, kStartMoney - books.stakes + books.wins)
        << "staked " << books.stakes << ", won " << books.wins << " in " << books.paidSpins << " paid and "
        << books.freeSpins << " free spins";
    EXPECT_EQ(record.money, books.lastWallet);
    // 15 x 400 = 6000 points: still inside level 1 (8000), so the experience is the stakes.
    EXPECT_EQ(record.expLevel, 1);
    EXPECT_EQ(record.currentExp, books.stakes);
}

} // namespace
