// The real kobal-slots program, run headless with a script as a CI job or a demo runs it: what the player
// sees (the scene dump, the screenshot), what the player keeps (the save across a restart), and how a bad
// script stops it. Each run is a few seconds of virtual time.
#include "ProgramChild.h"
#include "render/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program with `args` to its end, killed after 300 s of wall time.
kt::ProgramRun runProgram(const kt::TempDir& dir, const std::vector<std::string>& args) {
    kt::ProgramChild::Options options;
    options.limitSeconds = 300;
    return kt::runKobalSlots(dir, args, options);
}

std::string writeScript(const kt::TempDir& dir, const std::string& steps) {
    std::string path = dir.file("steps.txt");
    kt::writeFile(path, steps);
    return path;
}

// What the player can see in a dump: images and texts of the nodes shown (with all their ancestors) and not
// fully transparent, and every node's text by name.
struct Seen {
    std::vector<std::string> images;
    std::vector<std::string> texts;
    std::map<std::string, std::string> textByName;
};

void look(const nlohmann::json& node, bool shown, Seen& seen) {
    shown = shown && node.at("visible") == true && node.at("opacity") != 0;
    if (node.contains("text")) {
        const std::string text = node.at("text");
        seen.textByName[node.at("name")] = text;
        if (shown) {
            seen.texts.push_back(text);
        }
    }
    if (shown && node.contains("image")) {
        seen.images.push_back(node.at("image"));
    }
    for (const nlohmann::json& child : node.at("children")) {
        look(child, shown, seen);
    }
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every row of a query, its columns joined by '|'.
std::vector<std::string> query(const std::string& dbPath, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ProgramLanguageTest : public ::testing::TestWithParam<const char*> {
protected:
    kt::TempDir dir;
};

// Half way through loading (35 of 70 coins by 2.25 s), in the language asked for.
TEST_P(ProgramLanguageTest, TheLoadingScreenShowsTheAskedLanguageAndIsShotAtFullSize) {
    const std::string lang = GetParam();
    const bool english = lang == "en";
    std::string script =
        writeScript(dir, "wait 2.25\n"
                         "shot " +
                             dir.file("loading.png") + "\ndump " + dir.file("loading.json") + "\nquit\n");
    kt::ProgramRun run =
        runProgram(dir, {"--headless", "--lang", lang, "--data-dir", dir.file("data"), "--script", script});
    ASSERT_EQ(run.status, 0) << run.output;

    Seen seen;
    const nlohmann::json tree = nlohmann::json::parse(kt::readFile(dir.file("loading.json")));
    look(tree, true, seen);
    EXPECT_EQ(seen.textByName["label_percent"], "50%");
    const std::string logo = english ? "image/loading/logo_eng.png" : "image/loading/logo_chi.png";
    const std::string caption = english ? "Loading the casino…" : "正在进入游戏…";
    const std::string otherCaption = english ? "正在进入游戏…" : "Loading the casino…";
    EXPECT_TRUE(contains(seen.images, logo)) << "the " << lang << " logo is not shown";
    EXPECT_TRUE(contains(seen.texts, caption));
    EXPECT_FALSE(contains(seen.texts, otherCaption));
    for (const std::string& image : seen.images) {
        EXPECT_EQ(image.find(english ? "_chi" : "_eng"), std::string::npos) << image << " is shown";
    }

    std::string png = kt::readFile(dir.file("loading.png"));
    ke::Image image;
    std::string why;
    ASSERT_TRUE(ke::decodePNG(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, why)) << why;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 1136);

    EXPECT_FALSE(isDirectory(dir.file("home"))) << "the run wrote outside its --data-dir";
    EXPECT_FALSE(isDirectory(dir.file("xdg"))) << "the run wrote outside its --data-dir";
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramLanguageTest, ::testing::Values("en", "zh"));

class ProgramRunTest : public ::testing::Test {
protected:
    kt::TempDir dir;
};

// The first start makes the save; a player's record put there between runs is read, not overwritten.
TEST_F(ProgramRunTest, TheSaveIsKeptAcrossARestart) {
    std::string script = writeScript(dir, "wait 1\nquit\n");
    std::vector<std::string> args = {"--headless",     "--lang",   "en",  "--data-dir",
                                     dir.file("data"), "--script", script};
    std::string db = dir.file("data/KobalDataBaseFile/slotMachine.db");
    kt::ProgramRun first = runProgram(dir, args);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(query(db, "SELECT ID, name FROM kobal_slotmachine_table"),
              std::vector<std::string>{"0|kobal_default_name"});
    EXPECT_NE(kt::readFile(dir.file("data/UserDefault.xml")).find("<bool key=\"key_777\">true</bool>"),
              std::string::npos);

    query(db, "UPDATE kobal_slotmachine_table SET name = 'Lee', money = 777777, expLevel = 12, "
              "currentExp = 345 WHERE ID = 0");
    const std::vector<std::string> player = query(db, "SELECT * FROM kobal_slotmachine_table");
    ASSERT_EQ(player.size(), 1u);
    ASSERT_NE(player[0].find("Lee|777777|"), std::string::npos) << player[0];

    kt::ProgramRun second = runProgram(dir, {"--headless", "--lang", "en", "--data-dir", dir.file("data"),
                                             "--script", writeScript(dir, "wait 3\nquit\n")});
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(query(db, "SELECT * FROM kobal_slotmachine_table"), player);
    EXPECT_EQ(query(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_FALSE(isDirectory(dir.file("xdg"))) << "the run wrote outside its --data-dir";
}

// A bad script stops the program with the line and reason on its error output and status 2, before the
// steps above the bad line have had effects; nothing but regular files is ever written.
TEST_F(ProgramRunTest, AFailingScriptStopsTheProgramWithItsLineAndStatus) {
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string early = dir.file("early.json");
    struct Case {
        std::string steps;
        std::string message; // after "<script>:"
    };
    const std::vector<Case> cases = {
        {"wait 0.5\ndump " + early + "\nwait 4e7\n", "3: wait needs one number of seconds, e.g. 'wait 1.5': "
                                                     "'4e7' is longer than one virtual day (86400 s), "
                                                     "the longest a step may take"},
        {"\f\n\v\nwait 1e10\n", "3: wait needs one number of seconds, e.g. 'wait 1.5': '1e10' is longer"},
        {std::string("wait 1\0junk\n", 12), "1: the line holds a NUL byte"},
        {"drag 0 0 10 10 1e10\n", "1: drag needs 'drag X1 Y1 X2 Y2 SECONDS': '1e10' is longer"},
        {"tap lobby/\n",
         "1: tap needs a point 'tap X Y' or a node name 'tap NAME': 'lobby/' has an empty part"},
        {"wait 0.2\ntap button_nowhere\n", "2: no visible node named 'button_nowhere' to tap"},
        {"wait 0.2\nshot " + fifo + "\n", "2: shot " + fifo + " failed: it is a FIFO, not a regular file"},
        {"dump /dev/null\n", "1: dump /dev/null failed: it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string script = writeScript(dir, c.steps);
        kt::ProgramRun run =
            runProgram(dir, {"--headless", "--mute", "--data-dir", dir.file("data"), "--script", script});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(script + ":" + c.message), std::string::npos) << run.output;
    }
    EXPECT_NE(::access(early.c_str(), F_OK), 0) << "a step above the bad line ran";
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";

    kt::ProgramRun folder =
        runProgram(dir, {"--headless", "--mute", "--data-dir", dir.file("data"), "--script", dir.path()});
    EXPECT_EQ(folder.status, 2) << folder.output;
    EXPECT_NE(folder.output.find(dir.path() + ": cannot read the script: it is a directory"),
              std::string::npos)
        << folder.output;
}

} // namespace
