// The lobby in the real program, run headless with a script on a fresh data folder: a new player's first
// start through loading, the guide and the typed name to the lobby and its daily bonus; the next start
// straight to the lobby and its timed bonus; the back key ending the program; and the lobby's --open
// targets. Checked from the scene dumps and the SQLite file the runs leave.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using nlohmann::json;

kt::ProgramRun runGame(const kt::TempDir& dir, const std::string& steps,
                       std::vector<std::string> extra = {}) {
    kt::writeFile(dir.file("steps.txt"), steps);
    std::vector<std::string> args = {"--headless",     "--mute",   "--data-dir",
                                     dir.file("data"), "--script", dir.file("steps.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    kt::ProgramChild::Options options;
    options.limitSeconds = 300;
    options.env["KOBAL_LOG_LEVEL"] = "info"; // the lobby's own lines are looked for
    return kt::runKobalSlots(dir, args, options);
}

// One column of the player's row as text, from the file the run left.
std::string column(const kt::TempDir& dir, const char* name) {
    return kt::storedText(kt::recordPath(dir.file("data")), name, "NULL");
}

void setColumns(const kt::TempDir& dir, const std::string& assignments) {
    ASSERT_TRUE(kt::setColumns(kt::recordPath(dir.file("data")), assignments));
}

json dump(const kt::TempDir& dir, const char* file) {
    return json::parse(kt::readFile(dir.file(file)));
}

// The running screen: the scene's child with the screens' tag.
const json* screenOf(const json& scene) {
    for (const json& child : scene.at("children")) {
        if (child.at("tag") == 111) {
            return &child;
        }
    }
    return nullptr;
}

// The first node of a type or name under `node` (itself included), depth first.
const json* find(const json& node, const std::string& key, const std::string& value) {
    if (node.at(key) == value) {
        return &node;
    }
    for (const json& child : node.at("children")) {
        if (const json* found = find(child, key, value)) {
            return found;
        }
    }
    return nullptr;
}

bool hasChildOfType(const json& node, const std::string& type) {
    for (const json& child : node.at("children")) {
        if (child.at("type") == type) {
            return true;
        }
    }
    return false;
}

class LobbyRunTest : public ::testing::Test {
protected:
    kt::TempDir dir;
};

// Loading hands over to the lobby, which opens the guide; three taps on its arrow, the typed name, OK and
// the last arrow start the lobby, which offers the day's bonus; collecting it pays 500 into the record.
TEST_F(LobbyRunTest, AFirstStartGoesThroughTheGuideAndTheTypedNameToTheLobbyAndItsDailyBonus) {
    const std::string steps = "wait 5\n"
                              "dump " +
                              dir.file("guide.json") +
                              "\n"
                              "tap sprite_next\ntap sprite_next\ntap sprite_next\n"
                              "type Alice\n"
                              "tap button_ok\n"
                              "dump " +
                              dir.file("named.json") +
                              "\n"
                              "tap sprite_next\n"
                              "wait 1\n"
                              "dump " +
                              dir.file("lobby.json") +
                              "\n"
                              "tap button_get\n"
                              "wait 2\n"
                              "dump " +
                              dir.file("collected.json") +
                              "\n"
                              "key back\n"
                              "dump " +
                              dir.file("after_back.json") + "\n";
    kt::ProgramRun run = runGame(dir, steps, {"--lang", "en"});
    ASSERT_EQ(run.status, 0) << run.output;

    const json guide = dump(dir, "guide.json");
    const json* lobby = screenOf(guide);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->at("type"), "StartMenuLayer");
    EXPECT_EQ(find(guide, "type", "LoadingLayer"), nullptr);
    ASSERT_TRUE(hasChildOfType(*lobby, "NameInputLayer"));
    const json* label = find(*lobby, "name", "label_guide");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->at("text"), "Welcome to Kobal Slots!\nI'm your guide to\nthe casino.");
    EXPECT_FALSE(hasChildOfType(*lobby, "DailyBonusLayer")) << "the daily check waits for the name";

    const json named = dump(dir, "named.json");
    const json* last = find(named, "name", "label_guide");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->at("text"), "Nice to meet you!\nGood luck and have fun!");

    const json started = dump(dir, "lobby.json");
    ASSERT_NE(screenOf(started), nullptr);
    EXPECT_FALSE(hasChildOfType(*screenOf(started), "NameInputLayer"));
    EXPECT_TRUE(hasChildOfType(*screenOf(started), "DailyBonusLayer"));
    EXPECT_NE(run.output.find("StartMenuLayer: the lobby starts"), std::string::npos) << run.output;

    const json collected = dump(dir, "collected.json");
    EXPECT_FALSE(hasChildOfType(*screenOf(collected), "DailyBonusLayer")) << "closed after collecting";
    EXPECT_EQ(column(dir, "name"), "Alice");
    EXPECT_EQ(column(dir, "money"), "50500") << "a new player's 50000 and the first day's 500";
    EXPECT_EQ(column(dir, "isDailyBonusGet"), "1");
    EXPECT_EQ(column(dir, "day"), std::to_string(kt::bonusDay()));

    struct stat st {};
    EXPECT_NE(::stat(dir.file("after_back.json").c_str(), &st), 0) << "the back key ended the program";
}

// A player with a name: loading leads straight to the lobby; the first bonus step is collected after its
// 30 s; the back key saves the countdown run down meanwhile and ends the program with status 0.
TEST_F(LobbyRunTest, TheNextStartGoesStraightToTheLobbyWhoseTimedBonusPaysAfter30Seconds) {
    ASSERT_EQ(runGame(dir, "wait 0.5\nquit\n").status, 0); // makes the save
    setColumns(dir, "name = 'Bea', money = 1000, day = " + std::to_string(kt::bonusDay()) +
                        ", isDailyBonusGet = 1, bonusLevel = 0, bonusRemainTime = 30");
    const std::string steps = "wait 5\n"
                              "dump " +
                              dir.file("entered.json") +
                              "\n"
                              "wait 28.5\n"
                              "tap GetBonusCoin\n"
                              "wait 1.5\n"
                              "tap GetBonusCoin\n"
                              "wait 1\n"
                              "dump " +
                              dir.file("paid.json") +
                              "\n"
                              "wait 10\n"
                              "dump " +
                              dir.file("before_back.json") +
                              "\n"
                              "key back\n";
    kt::ProgramRun run = runGame(dir, steps, {"--lang", "zh"});
    ASSERT_EQ(run.status, 0) << run.output;

    const json entered = dump(dir, "entered.json");
    ASSERT_NE(screenOf(entered), nullptr);
    EXPECT_EQ(screenOf(entered)->at("type"), "StartMenuLayer");
    EXPECT_FALSE(hasChildOfType(*screenOf(entered), "NameInputLayer"));
    EXPECT_FALSE(hasChildOfType(*screenOf(entered), "DailyBonusLayer")) << "collected today already";
    const json* caption = find(entered, "name", "text_gift_ch");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->at("visible"), true);

    const json paid = dump(dir, "paid.json");
    const json* reward = find(paid, "name", "label_bonus_reward");
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->at("text"), "+100");
    const json* clock = find(paid, "name", "text_time");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->at("text"), "00:01:29");
    EXPECT_EQ(column(dir, "money"), "1100") << "paid once: the first touch came before the coin was ready";
    EXPECT_EQ(column(dir, "bonusLevel"), "1");
    // The countdown is saved with the next save of the record: here the back key's.
    const json beforeBack = dump(dir, "before_back.json");
    const json* later = find(beforeBack, "name", "text_time");
    ASSERT_NE(later, nullptr);
    const std::string shown = later->at("text");
    ASSERT_EQ(shown.substr(0, 4), "00:0") << shown;
    const int left = std::stoi(shown.substr(3, 2)) * 60 + std::stoi(shown.substr(6, 2));
    EXPECT_LT(left, 85);
    EXPECT_EQ(column(dir, "bonusRemainTime"), std::to_string(left));
}

struct OpenCase {
    const char* target;
    const char* piece; // the type of the pop-up over the lobby
    bool onTheScene;   // the store goes on the scene, the others on the lobby
};

class LobbyOpenTest : public ::testing::TestWithParam<OpenCase> {
protected:
    kt::TempDir dir;
};

TEST_P(LobbyOpenTest, OpensTheLobbyWithItsPopUp) {
    const OpenCase& c = GetParam();
    kt::ProgramRun run = runGame(dir, "wait 0.5\ndump " + dir.file("open.json") + "\nquit\n",
                                 {"--open", c.target, "--lang", "en"});
    ASSERT_EQ(run.status, 0) << run.output;
    const json tree = dump(dir, "open.json");
    const json* lobby = screenOf(tree);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->at("type"), "StartMenuLayer");
    EXPECT_EQ(find(tree, "type", "LoadingLayer"), nullptr);
    int pieces = 0;
    for (const json& child : (c.onTheScene ? tree : *lobby).at("children")) {
        pieces += child.at("type") == c.piece ? 1 : 0;
    }
    EXPECT_EQ(pieces, 1) << c.piece << " once";
}

INSTANTIATE_TEST_SUITE_P(Targets, LobbyOpenTest,
                         ::testing::Values(OpenCase{"lobby", "NameInputLayer", false},
                                           OpenCase{"name", "NameInputLayer", false},
                                           OpenCase{"store", "IAPLayer", true},
                                           OpenCase{"gift", "GiftLayer", false},
                                           OpenCase{"daily", "DailyBonusLayer", false}),
                         [](const ::testing::TestParamInfo<OpenCase>& param) { return param.param.target; });

// A player with a name: --open lobby shows the lobby without the guide, and --open name still opens it.
TEST(LobbyOpen, ANamedPlayersLobbyHasNoGuideUnlessAskedFor) {
    kt::TempDir dir;
    ASSERT_EQ(runGame(dir, "wait 0.5\nquit\n").status, 0);
    setColumns(dir, "name = 'Cy', day = " + std::to_string(kt::bonusDay()) + ", isDailyBonusGet = 1");
    for (const char* target : {"lobby", "name"}) {
        kt::ProgramRun run =
            runGame(dir, "wait 0.5\ndump " + dir.file("open.json") + "\nquit\n", {"--open", target});
        ASSERT_EQ(run.status, 0) << run.output;
        const json tree = dump(dir, "open.json");
        ASSERT_NE(screenOf(tree), nullptr);
        EXPECT_EQ(hasChildOfType(*screenOf(tree), "NameInputLayer"), std::string(target) == "name") << target;
        EXPECT_FALSE(hasChildOfType(*screenOf(tree), "DailyBonusLayer")) << target;
    }
}

} // namespace
