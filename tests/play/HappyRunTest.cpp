// The happy slot played end to end by the real program, headless on a fresh data directory: the player
// raised to level 5 through the record (the machine is locked below it), the loading screen, the lobby's
// happy-slot button, the day's free spin and paid spins, and a last spin left turning by quitting. What the
// SQLite wallet holds afterwards must be what the run's own log says happened: the start, less every
// stake, plus every prize paid; the spin that was left pays nothing. The reels of the last finished spin
// show its digits.
#include "HappySlotRules.h"
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

struct Spin {
    int stake = 0;
    int digits = 0; // the face as a number
    int prize = 0;
};

// The spins the log reports ("happy slot: stake S, digits DDD, prize P") and the prizes paid.
void readLog(const std::string& output, std::vector<Spin>& spins, std::vector<int>& paid) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        Spin s;
        char digits[4] = {};
        int amount = 0;
        const std::size_t at = line.find("happy slot: ");
        if (at == std::string::npos) {
            continue;
        }
        const char* text = line.c_str() + at;
        if (std::sscanf(text, "happy slot: stake %d, digits %3[0-9], prize %d", &s.stake, digits, &s.prize) ==
            3) {
            s.digits = std::atoi(digits);
            spins.push_back(s);
        } else if (std::sscanf(text, "happy slot: paid %d", &amount) == 1) {
            paid.push_back(amount);
        }
    }
}

// The digits shown on the centre row of the reel windows, left to right.
void centreDigits(const json& node, std::vector<std::pair<float, int>>& out) {
    if (node.at("visible") != true) {
        return;
    }
    if (node.contains("image")) {
        const std::string image = node.at("image");
        const std::string stem = "image/font_num/type1/";
        if (image.rfind(stem, 0) == 0) {
            const auto& box = node.at("box");
            const float centreY = box[1].get<float>() + box[3].get<float>() / 2.f;
            if (std::abs(centreY - 540.f) < 2.f) {
                out.emplace_back(box[0].get<float>(), std::atoi(image.c_str() + stem.size()));
            }
        }
    }
    for (const json& child : node.at("children")) {
        centreDigits(child, out);
    }
}

TEST(HappyRun, TheWalletEndsAtTheStartLessTheStakesPlusThePrizesTheLogReports) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string db = kt::recordPath(data);
    kt::ProgramChild::Options options;
    options.limitSeconds = 300;
    options.env["KOBAL_LOG_LEVEL"] = "info";

    // A first start makes the new player's record; then the player is set up: level 5 (the machine opens
    // there), a name (no first-run guide), today's daily bonus collected (no pop-up over the lobby), and
    // today's free spin still to take.
    // Enough for every press to be paid whatever the prizes: seven paid spins and the one left turning.
    const int start = 6000;
    ASSERT_TRUE(kt::makeRecord(dir, data,
                               "expLevel = 5, currentExp = 0, name = 'Tester', money = " +
                                   std::to_string(start) + ", isDailyBonusGet = 1, isDailyBonusUsed = 0",
                               options));

    // Loading, the lobby, its happy-slot button (the carousel's second); eight presses, each after the
    // last spin and its pop-up are over, the first of them the day's free spin; then a spin left turning.
    std::string steps = "wait 8\ntap game_button_happyslot/sprite_idle\nwait 1\n";
    for (int i = 0; i < 8; ++i) {
        steps += "tap button_spin\nwait 9\n";
    }
    const std::string dump = dir.file("end.json");
    steps += "dump " + dump + "\ntap button_spin\nwait 0.5\nquit\n";
    kt::writeFile(dir.file("spins.txt"), steps);
    kt::ProgramRun run = kt::runKobalSlots(
        dir, {"--headless", "--mute", "--lang", "en", "--data-dir", data, "--script", dir.file("spins.txt")},
        options);
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<Spin> spins;
    std::vector<int> paid;
    readLog(run.output, spins, paid);
    ASSERT_EQ(spins.size(), 9u) << "the free spin, seven paid ones and the one left turning\n" << run.output;
    EXPECT_EQ(spins[0].stake, 0) << "the day's first spin is free";
    int stakes = 0, prizes = 0, expected = start;
    for (std::size_t i = 0; i < spins.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_EQ(spins[i].stake, HappySlotRules::kSpinCost);
        }
        const int face = spins[i].digits;
        const int digits[3] = {face / 100, (face / 10) % 10, face % 10};
        EXPECT_EQ(spins[i].prize, HappySlotRules::prizeOf(digits));
        stakes += spins[i].stake;
        expected += spins[i].prize - spins[i].stake;
    }
    for (int amount : paid) {
        prizes += amount;
    }
    ASSERT_EQ(paid.size() + 1, spins.size()) << "every spin but the last ran to its end and paid";
    EXPECT_NE(run.output.find("HappySlotLayer: left in mid-spin, the prize of " +
                              std::to_string(spins.back().prize) + " is forfeit"),
              std::string::npos)
        << run.output;
    expected -= spins.back().prize;
    EXPECT_EQ(kt::storedInt(db, "money"), start - stakes + prizes);
    EXPECT_EQ(kt::storedInt(db, "money"), expected);
    EXPECT_EQ(kt::storedInt(db, "isDailyBonusUsed"), 1);
    EXPECT_NE(kt::readFile(data + "/UserDefault.xml").find("<bool key=\"key_DailyBonus\">true</bool>"),
              std::string::npos)
        << "the happy slot is marked as opened";
    EXPECT_EQ(kt::storedInt(db, "currentExp"), HappySlotRules::kSpinExp * static_cast<int>(spins.size()));

    // The last finished spin's digits are the ones on the centre row.
    const json tree = json::parse(kt::readFile(dump));
    ASSERT_EQ(tree.at("children").size(), 1u);
    EXPECT_EQ(tree.at("children")[0].at("type"), "HappySlotLayer");
    std::vector<std::pair<float, int>> shown;
    centreDigits(tree, shown);
    ASSERT_EQ(shown.size(), 3u);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown[0].second * 100 + shown[1].second * 10 + shown[2].second, spins[spins.size() - 2].digits);
}

// `--open happy` shows the machine at once, without the loading screen and whatever the player's level,
// its reels at rest on three digits.
TEST(HappyRun, OpenHappyShowsTheMachineAtOnce) {
    kt::TempDir dir;
    const std::string dump = dir.file("open.json");
    kt::writeFile(dir.file("steps.txt"), "wait 0.5\ndump " + dump + "\nquit\n");
    kt::ProgramRun run = kt::runKobalSlots(dir, {"--open", "happy", "--lang", "en", "--mute", "--data-dir",
                                                 dir.file("data"), "--script", dir.file("steps.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    const json tree = json::parse(kt::readFile(dump));
    ASSERT_EQ(tree.at("children").size(), 1u) << "one screen alone in its scene";
    EXPECT_EQ(tree.at("children")[0].at("type"), "HappySlotLayer");
    EXPECT_EQ(tree.at("children")[0].at("tag"), 111);
    std::vector<std::pair<float, int>> shown;
    centreDigits(tree, shown);
    EXPECT_EQ(shown.size(), 3u) << "a digit in the middle of each reel";
}

} // namespace
