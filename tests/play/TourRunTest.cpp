// A new player's tour of the whole game, played by the real program on one data directory over three
// starts, the way a player meets it:
//   1. the first start: the guide and the name, the day's bonus, a spin of the 777 slot (where the back key
//      does nothing), the title bar's way back, a purchase in the coin store, and the gift's rating reward
//      (paid once however often it is pressed); the back key in the lobby ends the game;
//   2. the player a little short of level 15 (set through the record): a wheel spin crosses the level, the
//      level-up box pays its reward and the unlock pop-up leads to a new lobby where the cats are open; a
//      card of the cats, a spin of the happy slot, and a last wheel spin left while it turns;
//   3. a restart: no guide, no bonus, the name, the wallet and the level as they were left.
// After every start the SQLite wallet must be what the run's own log says was staked and paid, plus the
// rewards; a spin left in mid-turn is paid never.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

constexpr long long kNewPlayerMoney = 50000;
constexpr long long kFirstDailyBonus = 500;
constexpr long long kStoreOffer10k = 10000;
constexpr long long kRateReward = 500;
constexpr long long kLevel14Reward = 50 * 14 + 50;
constexpr long long kLevel14Need = 10LL * 13 * 13 * 13 + 8000 * 14; // 133970

// Each machine's own lines: what it took when a play started and what it paid when the play ended.
struct MachineLines {
    const char* machine;
    const char* stake;
    const char* paid;
};
const MachineLines kMachines[] = {
    {"777 slot", R"(line slot: \w+ spin, stake (\d+),)", R"(line slot: paid (\d+),)"},
    {"happy slot", R"(happy slot: stake (\d+),)", R"(happy slot: paid (\d+))"},
    {"lucky wheel", R"(LuckySpinLayer: stake (\d+),)", R"(LuckySpinLayer: paid (\d+),)"},
    {"three cats", R"(CatLayer: stake (\d+),)", R"(CatLayer: paid (\d+),)"},
};

struct Books {
    long long stakes = 0;
    long long paid = 0;
};

Books booksOf(const std::string& output) {
    Books books;
    for (const MachineLines& m : kMachines) {
        books.stakes += kt::sum(kt::reported(output, m.stake));
        books.paid += kt::sum(kt::reported(output, m.paid));
    }
    return books;
}

// A string field of a dumped node, "" when it has none.
std::string field(const nlohmann::json& node, const char* key) {
    const auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The first node of that name (depth first), or null.
const nlohmann::json* findNamed(const nlohmann::json& node, const std::string& name) {
    if (field(node, "name") == name) {
        return &node;
    }
    for (const nlohmann::json& child : node.at("children")) {
        if (const nlohmann::json* found = findNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The names of the children of the carousel's button whose picture is `icon`.
std::vector<std::string> gameButtonParts(const nlohmann::json& node, const std::string& icon) {
    if (node.at("type") == "GameButton") {
        std::vector<std::string> parts;
        bool isIt = false;
        for (const nlohmann::json& child : node.at("children")) {
            parts.push_back(field(child, "name"));
            isIt = isIt || field(child, "image").find(icon) != std::string::npos;
        }
        return isIt ? parts : std::vector<std::string>{};
    }
    for (const nlohmann::json& child : node.at("children")) {
        std::vector<std::string> parts = gameButtonParts(child, icon);
        if (!parts.empty()) {
            return parts;
        }
    }
    return {};
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

const char* const kToLobby = "tap button_options\nwait 0.5\ntap panel_option/button_mainmenu_en\nwait 1\n";

kt::ProgramRun play(const kt::TempDir& dir, const std::string& data, const std::string& lang,
                    const std::string& stepsFile, const std::string& steps) {
    kt::writeFile(stepsFile, steps);
    kt::ProgramChild::Options options;
    options.limitSeconds = 300;
    options.env["KOBAL_LOG_LEVEL"] = "info";
    return kt::runKobalSlots(
        dir, {"--headless", "--mute", "--lang", lang, "--data-dir", data, "--script", stepsFile}, options);
}

TEST(TourRun, ANewPlayersToursOfEveryMachineKeepTheBooksAcrossRestarts) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string db = kt::recordPath(data);

    // 1. The first start.
    const std::string inLine = dir.file("in-line.json");
    kt::ProgramRun first =
        play(dir, data, "en", dir.file("first.txt"),
             std::string("wait 8\n"
                         "tap sprite_next\ntap sprite_next\ntap sprite_next\n"
                         "tap input_name\ntype Tourist\ntap button_ok\ntap sprite_next\nwait 1\n"
                         "tap button_get\nwait 2\n"
                         // The 777 slot: one spin at its opening stake, time for free spins it may bring.
                         "tap game_button_line/sprite_idle\nwait 1\ntap button_spin\nwait 40\n"
                         "key back\nwait 0.5\ndump ") +
                 inLine + "\n" + kToLobby +
                 // The store's 10k offer, bought once; the gift's rating, pressed twice.
                 "tap button_buy\nwait 1.5\ntap offer_5/iapnode_root/button_buy\nwait 1\ntap button_close\n"
                 "wait 0.5\n"
                 "tap button_gift\nwait 1\ntap button_rate\nwait 0.5\ntap button_rate\nwait 0.5\n"
                 "tap button_close\nwait 1\n"
                 "key back\nwait 1\n");
    ASSERT_EQ(first.status, 0) << "the back key in the lobby ends the game\n" << first.output;
    EXPECT_NE(first.output.find("StartMenuLayer: back key, saving and ending the game"), std::string::npos);
    EXPECT_EQ(kt::screens(nlohmann::json::parse(kt::readFile(inLine))), std::vector<std::string>{"LineLayer"})
        << "the back key on a machine leaves the player where he is";
    EXPECT_EQ(kt::reported(first.output,
                           R"(DesktopHost: purchase of com\.kobal\.slotmachine\.iap\.(10)k completed)")
                  .size(),
              1u)
        << first.output;

    const Books firstBooks = booksOf(first.output);
    EXPECT_GT(firstBooks.stakes, 0) << first.output;
    const long long afterFirst = kNewPlayerMoney + kFirstDailyBonus + kStoreOffer10k + kRateReward -
                                 firstBooks.stakes + firstBooks.paid;
    EXPECT_EQ(kt::storedInt(db, "money"), afterFirst)
        << "staked " << firstBooks.stakes << ", paid " << firstBooks.paid << "\n"
        << first.output;
    EXPECT_EQ(kt::storedText(db, "name"), "Tourist");
    EXPECT_EQ(kt::storedInt(db, "isRateUsed"), 1);

    // 2. Fifty points short of completing level 14.
    ASSERT_TRUE(kt::setColumns(db, "expLevel = 14, currentExp = " + std::to_string(kLevel14Need - 50)));
    const std::string unlock = dir.file("unlock.json");
    const std::string lobby = dir.file("lobby.json");
    const std::string leaving = dir.file("leaving.json");
    kt::ProgramRun second = play(
        dir, data, "en", dir.file("second.txt"),
        "wait 8\n"
        // The wheel: its first spin completes the level; the gift box is opened and the cats are announced.
        "tap game_button_luckyspin/sprite_idle\nwait 1.5\ntap spin/button_spin\nwait 2.5\n"
        "tap 320 300\nwait 4\ndump " +
            unlock +
            "\n"
            "tap node_content/button_totogame\nwait 1\ndump " +
            lobby +
            "\n"
            // The cats: a card dealt and opened at once; the result and any big-win pop-up are given time.
            // Their button hangs mostly under the bottom bar, so it is tapped on the strip showing above.
            "tap 320 220\nwait 1.5\ntap button_start\nwait 1\ntap button_start\nwait 6\n" +
            kToLobby +
            // The happy slot: one spin.
            "tap game_button_happyslot/sprite_idle\nwait 1.5\ntap button_spin\nwait 10\n" + kToLobby +
            // The wheel again, left while it turns.
            "tap game_button_luckyspin/sprite_idle\nwait 1.5\ntap spin/button_spin\nwait 1\n" + kToLobby +
            "dump " + leaving +
            "\n"
            "key back\nwait 1\n");
    ASSERT_EQ(second.status, 0) << second.output;

    const nlohmann::json unlockTree = nlohmann::json::parse(kt::readFile(unlock));
    EXPECT_TRUE(kt::hasType(unlockTree, "UnlockNewGameLayer")) << "reaching level 15 announces the cats";
    EXPECT_FALSE(kt::hasType(unlockTree, "LevelUpLayer")) << "the opened box has gone";
    const nlohmann::json lobbyTree = nlohmann::json::parse(kt::readFile(lobby));
    EXPECT_EQ(kt::screens(lobbyTree), std::vector<std::string>{"StartMenuLayer"});
    const std::vector<std::string> cats = gameButtonParts(lobbyTree, "icon_3cats");
    EXPECT_FALSE(contains(cats, "sprite_lock")) << "the cats are open at level 15";
    EXPECT_TRUE(contains(cats, "sprite_new")) << "and never opened yet";
    EXPECT_EQ(kt::screens(nlohmann::json::parse(kt::readFile(leaving))),
              std::vector<std::string>{"StartMenuLayer"});

    const std::vector<long long> wheelStakes = kt::reported(second.output, kMachines[2].stake);
    EXPECT_EQ(wheelStakes.size(), 2u) << second.output;
    EXPECT_EQ(kt::reported(second.output, kMachines[2].paid).size(), 1u)
        << "the spin left turning paid nothing";
    EXPECT_EQ(
        kt::reported(second.output, R"(LuckySpinLayer: left in mid-spin, the prize of (\d+) is forfeit)")
            .size(),
        1u);
    EXPECT_EQ(kt::reported(second.output, kMachines[3].stake).size(), 1u) << second.output;
    EXPECT_EQ(kt::reported(second.output, kMachines[3].paid).size(), 1u) << "the opened card was settled";
    EXPECT_EQ(kt::reported(second.output, kMachines[1].stake).size(), 1u) << second.output;
    EXPECT_EQ(kt::reported(second.output, kMachines[1].paid).size(), 1u) << "the happy slot's spin ended";

    const Books secondBooks = booksOf(second.output);
    const long long afterSecond = afterFirst + kLevel14Reward - secondBooks.stakes + secondBooks.paid;
    EXPECT_EQ(kt::storedInt(db, "money"), afterSecond)
        << "staked " << secondBooks.stakes << ", paid " << secondBooks.paid << ", level reward "
        << kLevel14Reward << "\n"
        << second.output;
    EXPECT_EQ(kt::storedInt(db, "expLevel"), 15);
    // Left over from level 14, then the cats' bet, the happy slot's 555 and the last wheel bet.
    EXPECT_EQ(kt::storedInt(db, "currentExp"), 50 + 100 + 555 + 100);
    const std::string preferences = kt::readFile(data + "/UserDefault.xml");
    for (const char* key : {"key_LuckySpin", "key_3Cats", "key_DailyBonus"}) {
        EXPECT_NE(preferences.find(std::string("<bool key=\"") + key + "\">true</bool>"), std::string::npos)
            << key << " is marked as opened\n"
            << preferences;
    }

    // 3. A restart, in the other language: straight to the lobby with what was kept.
    const std::string restarted = dir.file("restarted.json");
    kt::ProgramRun third =
        play(dir, data, "zh", dir.file("third.txt"), "wait 8\ndump " + restarted + "\nquit\n");
    ASSERT_EQ(third.status, 0) << third.output;
    const nlohmann::json home = nlohmann::json::parse(kt::readFile(restarted));
    EXPECT_EQ(kt::screens(home), std::vector<std::string>{"StartMenuLayer"});
    EXPECT_FALSE(kt::hasType(home, "NameInputLayer")) << "the name is kept";
    EXPECT_FALSE(kt::hasType(home, "DailyBonusLayer")) << "today's bonus was collected";
    const nlohmann::json* wallet = findNamed(home, "label_showCoins");
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(field(*wallet, "text"), std::to_string(afterSecond));
    const nlohmann::json* level = findNamed(home, "label_exp");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(field(*level, "text"), "15");
    EXPECT_EQ(kt::storedText(db, "name"), "Tourist");
    EXPECT_EQ(kt::storedInt(db, "money"), afterSecond);
}

} // namespace
