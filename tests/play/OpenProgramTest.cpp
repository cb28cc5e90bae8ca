// `kobal-slots --open NAME`, the real program run headless with a script: each target skips the loading
// screen and shows its piece on a plain screen at once, with the services started as loading starts them;
// bad names and amounts are refused before anything starts.
#include "OpenTarget.h"
#include "ProgramChild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using nlohmann::json;

// Every node of a dump under `node` (itself included), depth first.
void allNodes(const json& node, std::vector<const json*>& out) {
    // A parent goes in before its children. The pointers lead into the caller's tree, which must
    // outlive `out`. Every node needs a "children" array, even an empty one, since at() throws on
    // a missing key.
    out.push_back(&node);
    for (const json& child : node.at("children")) {
        allNodes(child, out);
    }
}

// `node` itself heads the list, so a search from a pop-up can also match the pop-up. Passing a
// temporary would leave the pointers dangling.
std::vector<const json*> nodesUnder(const json& node) {
    std::vector<const json*> out;
    allNodes(node, out);
    return out;
}

// The texts and images shown under `node`: visible with all their ancestors, not fully transparent.
void shown(const json& node, std::vector<std::string>& texts, std::vector<std::string>& images) {
    // Returning before the children are visited drops the whole subtree, so a visible label in a
    // hidden panel is not counted. Only an opacity of exactly 0 hides; 1 still counts as shown.
    if (node.at("visible") != true || node.at("opacity") == 0) {
        return;
    }
    if (node.contains("text")) {
        texts.push_back(node.at("text"));
    }
    if (node.contains("image")) {
        images.push_back(node.at("image"));
    }
    for (const json& child : node.at("children")) {
        shown(child, texts, images);
    }
}

// Hidden nodes count here, unlike in shown(): a match tells that the node is in the tree, not that
// the player can see it.
bool hasNamed(const json& node, const std::string& name) {
    for (const json* n : nodesUnder(node)) {
        if (n->at("name") == name) {
            return true;
        }
    }
    return false;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& s : list) {
        if (s == item) {
            return true;
        }
    }
    return false;
}

// Matches inside an entry, for a number within a longer sentence, where contains() needs the whole
// entry to be equal.
bool anyContains(const std::vector<std::string>& list, const std::string& part) {
    for (const std::string& s : list) {
        if (s.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// One row of kTargets. `name` is both the argument of --open and the source of the test's name;
// `check` gets the piece and what shown() collected under it.
struct Target {
    const char* name;
    const char* popup; // type of the piece added to the screen; nullptr: the title bar alone
    // What the piece shows (texts and images shown under the pop-up; for the title bar, under the screen).
    std::function<void(const json& piece, const std::vector<std::string>& texts,
                       const std::vector<std::string>& images)>
        check;
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failure would list the raw bytes of the struct.
void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}

// GoogleTest builds a new fixture for each target, so no run finds the save of an earlier one and
// the new player's amounts hold.
class OpenProgramTest : public ::testing::TestWithParam<Target> {
protected:
    kt::TempDir dir;
};

TEST_P(OpenProgramTest, ShowsItsPieceAtOnceOnAPlainScreenWithTheServicesStarted) {
    const Target& target = GetParam();
    const std::string dump = dir.file("open.json");
    // The quit step lets the program end by itself, which the status check below relies on; the
    // dump goes to the path that is read back.
    kt::writeFile(dir.file("steps.txt"), "wait 0.5\ndump " + dump + "\nquit\n");
    kt::ProgramRun run =
        kt::runKobalSlots(dir, {"--open", target.name, "--lang", "en", "--mute", "--data-dir",
                                dir.file("data"), "--script", dir.file("steps.txt")});
    ASSERT_EQ(run.status, 0) << run.output;

    const json tree = json::parse(kt::readFile(dump));
    // This must be an ASSERT: the next line takes element 0, and the const operator[] of
    // nlohmann::json does not check the index.
    ASSERT_EQ(tree.at("children").size(), 1u) << "one screen alone in its scene";
    const json& screen = tree.at("children")[0];
    EXPECT_EQ(screen.at("type"), "OpenScreen") << "not the loading screen";
    EXPECT_EQ(screen.at("tag"), 111);
    std::vector<std::string> kinds;
    const json* piece = nullptr;
    for (const json& child : screen.at("children")) {
        kinds.push_back(child.at("type"));
        if (target.popup && child.at("type") == target.popup) {
            piece = &child;
        }
    }
    EXPECT_TRUE(contains(kinds, "TitleLayer"));
    for (const json* n : nodesUnder(tree)) {
        EXPECT_NE(n->at("type"), "LoadingLayer");
    }
    if (target.popup) {
        ASSERT_NE(piece, nullptr) << "no " << target.popup << " on the screen";
        // The title bar and the piece have both been found by now, so a count of 2 leaves no room
        // for a third child.
        EXPECT_EQ(kinds.size(), 2u) << "the title bar and the piece";
    } else {
        EXPECT_EQ(kinds, std::vector<std::string>{"TitleLayer"});
        piece = &screen;
    }
    std::vector<std::string> texts, images;
    // Collecting from the piece down keeps the title bar's texts and images out of a pop-up's
    // check.
    shown(*piece, texts, images);
    target.check(*piece, texts, images);
    for (const std::string& image : images) {
        EXPECT_EQ(image.find("_chi"), std::string::npos) << image << " shown in English";
    }

    // Started as loading starts them: the record store (the save made), the preference "key_777".
    struct stat st {};
    // Only the return value matters: 0 means the file exists. runKobalSlots() returns after the
    // program has ended, so the files are seen as it left them.
    EXPECT_EQ(::stat(dir.file("data/KobalDataBaseFile/slotMachine.db").c_str(), &st), 0);
    EXPECT_NE(kt::readFile(dir.file("data/UserDefault.xml")).find("<bool key=\"key_777\">true</bool>"),
              std::string::npos);
    // programEnvironment() points XDG_DATA_HOME at this path and nothing in the test makes the
    // folder, so it would have to come from the program.
    EXPECT_NE(::stat(dir.file("xdg").c_str(), &st), 0) << "the run wrote outside its --data-dir";
}

// The wallet of a new player, the message banner's news, the pop-ups' own nodes.
const Target kTargets[] = {
    {"title", nullptr,
     [](const json& screen, const std::vector<std::string>& texts, const std::vector<std::string>& images) {
         EXPECT_TRUE(hasNamed(screen, "title_root"));
         EXPECT_TRUE(contains(texts, "50000")) << "a new player's wallet";
         EXPECT_TRUE(contains(images, "image/title/titlebar_bg.png"));
     }},
    {"levelup", "LevelUpLayer",
     [](const json& popup, const std::vector<std::string>& texts, const std::vector<std::string>& images) {
         EXPECT_TRUE(hasNamed(popup, "gift_box"));
         EXPECT_TRUE(contains(images, "image/pop/levelup_eng.png"));
         // A new player's first level-up pays 100; the reward shows once the box is opened.
         bool reward = false;
         // Looks at hidden nodes too, because `texts` holds only what is visible and would miss
         // the reward in a closed box.
         for (const json* n : nodesUnder(popup)) {
             reward = reward || (n->contains("text") && n->at("text") == "+100");
         }
         EXPECT_TRUE(reward);
         (void)texts;
     }},
    {"unlock:cat", "UnlockNewGameLayer",
     [](const json& popup, const std::vector<std::string>&, const std::vector<std::string>& images) {
         EXPECT_TRUE(hasNamed(popup, "node_content"));
         EXPECT_TRUE(contains(images, "image/gameicon/icon_3cats_idle_eng.png"));
     }},
    {"unlock:0", "UnlockNewGameLayer",
     [](const json&, const std::vector<std::string>&, const std::vector<std::string>& images) {
         // A kind can be given by number as well as by word; here 0 must lead to the daily bonus
         // icon.
         EXPECT_TRUE(contains(images, "image/gameicon/icon_dailybonus_idle_eng.png"));
     }},
    {"bigwin:5000", "MegaWinLayer",
     [](const json& popup, const std::vector<std::string>& texts, const std::vector<std::string>& images) {
         EXPECT_TRUE(contains(images, "image/pop/bigwin_word_eng.png"));
         EXPECT_FALSE(anyContains(texts, "5000") && anyContains(texts, " in ")) << "a big win posts no news";
         EXPECT_TRUE(hasNamed(popup, "megawin_root"));
     }},
    {"megawin:888000", "MegaWinLayer",
     [](const json& popup, const std::vector<std::string>&, const std::vector<std::string>& images) {
         EXPECT_FALSE(contains(images, "image/pop/bigwin_word_eng.png"))
             << "the mega headline, not the big one";
         EXPECT_TRUE(contains(images, "image/pop/megawin_word_eng.png")) << "in English";
         EXPECT_TRUE(hasNamed(popup, "megawin_root"));
     }},
    {"hint:line", "HintLayer",
     [](const json& popup, const std::vector<std::string>&, const std::vector<std::string>&) {
         EXPECT_TRUE(hasNamed(popup, "container"));
     }},
    {"hint:0", "HintLayer",
     [](const json& popup, const std::vector<std::string>& texts, const std::vector<std::string>&) {
         // The same pop-up type as for hint:line, so the "111" text below is what shows that
         // number 0 chose its page.
         EXPECT_TRUE(hasNamed(popup, "container"));
         EXPECT_TRUE(contains(texts, "111")) << "the happy slot's page and its numbers";
     }},
};

INSTANTIATE_TEST_SUITE_P(Targets, OpenProgramTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& param) {
                             std::string name;
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so "unlock:cat" becomes "unlock_cat". The results must stay
                             // different from each other: "hint:0" and "hint_0" would clash.
                             for (const char* c = param.param.name; *c; ++c) {
                                 // The cast is needed because std::isalnum is undefined for a
                                 // negative char.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// A mega win also posts its news: the message banner scrolls the win in the machine's name.
TEST(OpenProgram, AMegaWinPostsItsNewsAndABigWinDoesNot) {
    // Both targets carry the same amount, so only the kind of win can make the difference. Each
    // round has its own folder, so the second run does not start from the save of the first.
    for (const char* target : {"megawin:888000", "bigwin:888000"}) {
        SCOPED_TRACE(target);
        kt::TempDir dir;
        kt::writeFile(dir.file("steps.txt"), "wait 0.5\ndump " + dir.file("open.json") + "\nquit\n");
        kt::ProgramRun run = kt::runKobalSlots(dir, {"--open", target, "--lang", "en", "--mute", "--data-dir",
                                                     dir.file("data"), "--script", dir.file("steps.txt")});
        ASSERT_EQ(run.status, 0) << run.output;
        const json tree = json::parse(kt::readFile(dir.file("open.json")));
        std::vector<std::string> texts;
        // Only the title bar's texts are gathered: an amount shown by the pop-up itself must not
        // pass for news.
        for (const json& child : tree.at("children")[0].at("children")) {
            if (child.at("type") == "TitleLayer") {
                for (const json* n : nodesUnder(child)) {
                    if (n->contains("text")) {
                        texts.push_back(n->at("text"));
                    }
                }
            }
        }
        // rfind from position 0 can only match at the start: "megawin:888000" gives 0 and so true,
        // "bigwin:888000" gives npos and so false.
        const bool mega = std::string(target).rfind("mega", 0) == 0;
        EXPECT_EQ(anyContains(texts, "888000"), mega);
        EXPECT_EQ(anyContains(texts, "777"), mega) << "the news names the line slot";
    }
}

// A --resources folder given relative to the current directory is the content, as an absolute one is.
TEST(OpenProgram, ARelativeResourcesFolderHoldsTheContent) {
    kt::TempDir dir;
    const std::string resources = KOBAL_RESOURCES_DIR;
    // Splits at the last slash: "/a/b/res" gives the parent "/a/b", and substr(4 + 1) below gives
    // the relative "res". The path must not end in a slash, or the relative part would be empty.
    const std::string parent = resources.substr(0, resources.find_last_of('/'));
    kt::writeFile(dir.file("steps.txt"), "wait 0.2\ndump " + dir.file("open.json") + "\nquit\n");
    kt::ProgramChild::Options options;
    options.cwd = parent;
    kt::ProgramRun run =
        kt::runKobalSlots(dir,
                          {"--resources", resources.substr(parent.size() + 1), "--open", "title", "--lang",
                           "en", "--mute", "--data-dir", dir.file("data"), "--script", dir.file("steps.txt")},
                          options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.err.find("unreadable"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    const json tree = json::parse(kt::readFile(dir.file("open.json")));
    EXPECT_TRUE(hasNamed(tree, "title_root")) << "the title bar's layout was read";
    std::vector<std::string> texts, images;
    shown(tree, texts, images);
    EXPECT_TRUE(contains(texts, "50000"));
}

// Refused with the reason and status 2 before the game starts: nothing is made in the data directory.
TEST(OpenProgram, BadTargetsAreRefusedWithStatusTwo) {
    // One folder serves all the cases, so the single check at the end catches any of them that
    // made the data directory.
    kt::TempDir dir;
    struct Case {
        const char* target;
        const char* says;
    };
    // The amount 100 lies just below the lowest one allowed, 101, so that case tests the edge.
    const Case cases[] = {
        {"casino", "--open knows no target 'casino'"},
        {"bigwin:100", "--open bigwin:AMOUNT needs a whole number of coins from 101"},
        {"unlock:4", "--open unlock:KIND needs a machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        kt::ProgramRun run = kt::runKobalSlots(
            dir, {"--headless", "--mute", "--data-dir", dir.file("data"), "--open", c.target});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.err.find(std::string("kobal-slots: ") + c.says), std::string::npos) << run.err;
    }
    struct stat st {};
    EXPECT_NE(::stat(dir.file("data").c_str(), &st), 0) << "the game started";
}

} // namespace
