// The three-cats card played end to end by the real program, headless on a fresh data directory: the
// lobby's three-cats button (the player's level set to 15 through the record, as the machine is locked
// below it; the carousel dragged up to bring the button into view), cards scratched cell by cell and
// opened all at once at two bets, and a last card left half scratched by quitting. What the SQLite wallet
// holds afterwards is the start minus the stakes plus the prizes that the run's log reports; the prize of
// the card that was left is never paid.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int countOfType(const nlohmann::json& node, const std::string& type) {
    int n = node.at("type") == type ? 1 : 0;
    for (const nlohmann::json& child : node.at("children")) {
        n += countOfType(child, type);
    }
    return n;
}

// Taps on all nine cells, row by row; the taps after the card settles change nothing.
std::string scratchAll() {
    std::string steps;
    for (int y : {635, 475, 315}) {
        for (int x : {160, 320, 480}) {
            steps += "tap " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.1\n";
        }
    }
    return steps;
}

TEST(CatsRun, TheWalletIsTheStartLessTheStakesPlusThePrizesTheLogReports) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string db = kt::recordPath(data);

    // A first start makes the record; then the player is set up: level 15 (the cats open there), a name
    // (no first-run guide), 30000 coins, and today's daily bonus already collected (no pop-up over the
    // lobby).
    const long long start = 30000;
    ASSERT_TRUE(kt::makeRecord(dir, data,
                               "expLevel = 15, currentExp = 0, name = 'Tester', money = " +
                                   std::to_string(start) + ", isDailyBonusGet = 1"));

    // Loading, the lobby, the carousel dragged up, the three-cats button. Cards at 100: scratched, then
    // opened all at once; at 300 the same; then a card at 300 left after two cells. Each result is given
    // time to go: a big-win pop-up stays 4.5 s from the settlement and takes every touch meanwhile, and
    // the settlement comes up to 1 s after the card's first press.
    const std::string dump = dir.file("cats.json");
    const std::string settle = "wait 6\n";
    kt::writeFile(
        dir.file("steps.txt"),
        "wait 8\n"
        "drag 320 400 320 700 0.3\n"
        "wait 3\n"
        "tap game_button_cat/sprite_idle\n"
        "wait 1.5\n"
        "tap panel/button_start\n" +
            scratchAll() + settle + "tap panel/button_start\nwait 0.3\ntap panel/button_start\n" + settle +
            "tap button_plus\ntap button_plus\n"
            "tap panel/button_start\n" +
            scratchAll() + settle + "tap panel/button_start\nwait 0.3\ntap panel/button_start\n" + settle +
            "tap panel/button_start\n"
            "tap 160 635\nwait 0.1\ntap 320 475\nwait 0.5\n"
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

    const std::vector<long long> stakes = kt::reported(run.output, R"(CatLayer: stake (\d+),)");
    const std::vector<long long> prizes = kt::reported(run.output, R"(CatLayer: paid (\d+),)");
    ASSERT_EQ(stakes.size(), 5u) << run.output;
    EXPECT_EQ(stakes, (std::vector<long long>{100, 100, 300, 300, 300}));
    ASSERT_EQ(prizes.size(), 4u) << "the last card was left half scratched\n" << run.output;
    EXPECT_EQ(kt::reported(run.output, R"(the prize of (\d+) is forfeit)").size(), 1u) << run.output;
    for (std::size_t i = 0; i < prizes.size(); ++i) {
        // A prize is nothing, the bet times 1.0 ... 3.0, 5.0 ... 6.0 or 9.0 ... 10.0, or the jackpot.
        const long long tenths = prizes[i] * 10 / stakes[i];
        EXPECT_TRUE(prizes[i] == 0 || prizes[i] == 888000 || (tenths >= 10 && tenths <= 30) ||
                    (tenths >= 50 && tenths <= 60) || (tenths >= 90 && tenths <= 100))
            << prizes[i] << " at " << stakes[i];
    }

    EXPECT_EQ(kt::storedInt(db, "money"), start - kt::sum(stakes) + kt::sum(prizes));
    EXPECT_EQ(kt::storedInt(db, "currentExp"), kt::sum(stakes)) << "every stake fed its experience";
    EXPECT_NE(kt::readFile(data + "/UserDefault.xml").find("<bool key=\"key_3Cats\">true</bool>"),
              std::string::npos)
        << "the cats are marked as opened";
    const nlohmann::json tree = nlohmann::json::parse(kt::readFile(dump));
    EXPECT_EQ(countOfType(tree, "CatLayer"), 1);
}

// The images shown under a node: visible with all their ancestors.
void shownImages(const nlohmann::json& node, std::vector<std::string>& images) {
    if (node.at("visible") != true) {
        return;
    }
    if (node.contains("image")) {
        images.push_back(node.at("image"));
    }
    for (const nlohmann::json& child : node.at("children")) {
        shownImages(child, images);
    }
}

// `--open cats` puts the card itself in the scene at any level, ready to play: a press deals a card at
// once, with its stake saved, and the captions are those of the language asked for.
TEST(CatsRun, OpenCatsShowsTheCardReadyToPlayInItsLanguage) {
    kt::TempDir dir;
    const std::string dump = dir.file("open.json");
    kt::writeFile(dir.file("steps.txt"),
                  "wait 1\ntap panel/button_start\nwait 0.2\ndump " + dump + "\nquit\n");
    kt::ProgramRun run =
        kt::runKobalSlots(dir, {"--headless", "--mute", "--lang", "zh", "--data-dir", dir.file("data"),
                                "--open", "cats", "--script", dir.file("steps.txt")});
    ASSERT_EQ(run.status, 0) << run.output;
    const nlohmann::json tree = nlohmann::json::parse(kt::readFile(dump));
    ASSERT_EQ(tree.at("children").size(), 1u) << "one screen alone in its scene";
    const nlohmann::json& screen = tree.at("children")[0];
    EXPECT_EQ(screen.at("type"), "CatLayer");
    EXPECT_EQ(screen.at("tag"), 111);
    EXPECT_EQ(countOfType(tree, "TitleLayer"), 1);
    std::vector<std::string> images;
    shownImages(screen, images);
    auto shows = [&images](const std::string& image) {
        return std::find(images.begin(), images.end(), image) != images.end();
    };
    EXPECT_TRUE(shows("image/cats/caption_scratch_chi.png")) << "a card is in play";
    EXPECT_FALSE(shows("image/common/caption_start_chi.png"));
    EXPECT_TRUE(shows("image/cats/title_chi.png"));
    for (const std::string& image : images) {
        EXPECT_EQ(image.find("_eng"), std::string::npos) << image << " shown in Chinese";
    }
    EXPECT_EQ(kt::storedInt(dir.file("data/KobalDataBaseFile/slotMachine.db"), "money"), 50000 - 100)
        << "the stake is saved at once";
}

} // namespace
