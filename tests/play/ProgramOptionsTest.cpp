// The program's options: what is refused before the game starts, and the data directory made absolute.
#include "ProgramOptions.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Puts the program's name in front, where a real command line has it. The options are the
// caller's, so a second call on the same object adds to what the first one set.
bool parse(std::vector<const char*> args, ProgramOptions& o, std::string& error) {
    args.insert(args.begin(), "kobal-slots");
    return o.parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(ProgramOptions, GoodCommandLinesAreTakenAsTheySay) {
    ProgramOptions o;
    std::string error;
    // Uses several options in one line to show that each takes its own value and leaves the next
    // one alone.
    ASSERT_TRUE(
        parse({"--headless", "--seconds", "2.5", "--lang", "en", "--mute", "--data-dir", "/tmp/x"}, o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.lang, "en");
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.dataDir, "/tmp/x");

    ProgramOptions defaults;
    // No such file is made here: parse() takes the name as given, and whether the script can be
    // read is left to check(). The running time was not given, so it must be the default of 10
    // seconds.
    ASSERT_TRUE(parse({"--script", "steps.txt"}, defaults, error)) << error;
    EXPECT_TRUE(defaults.headless) << "a script implies headless";
    EXPECT_DOUBLE_EQ(defaults.seconds, 10.0);

    // Both ends of the range are allowed, and so is an exponent: "1e3" is 1000 seconds, well below
    // 86400.
    for (const char* seconds : {"0", "86400", "1e3", "0.016"}) {
        ProgramOptions s;
        EXPECT_TRUE(parse({"--seconds", seconds}, s, error)) << seconds << ": " << error;
    }
}

// --open NAME[:ARGUMENT]: every target of the table, machines by number or name, amounts from the smallest
// win that opens the big-win pop-up to the int range.
TEST(ProgramOptions, OpenTakesEveryTargetOfTheTable) {
    struct Case {
        const char* given;
        const char* target;
        int value;
    };
    // Names and numbers lead to the same value: "unlock:line" and "unlock:3" both give 3, and a
    // target without an argument gives 0. The largest amount is the top of a 32-bit int. Leading
    // zeros are dropped from an amount, so "000888000" is 888000, while a machine written "03" is
    // refused in the test of bad values.
    const Case cases[] = {
        {"title", "title", 0},
        {"levelup", "levelup", 0},
        {"unlock:0", "unlock", 0},
        {"unlock:3", "unlock", 3},
        {"unlock:happyslot", "unlock", 0},
        {"unlock:luckyspin", "unlock", 1},
        {"unlock:cat", "unlock", 2},
        {"unlock:line", "unlock", 3},
        {"bigwin:101", "bigwin", 101},
        {"bigwin:5000", "bigwin", 5000},
        {"megawin:2147483647", "megawin", 2147483647},
        {"megawin:000888000", "megawin", 888000},
        {"hint:2", "hint", 2},
        {"hint:line", "hint", 3},
    };
    for (const Case& c : cases) {
        // New options for each row, so a target left from the row before cannot make this one
        // pass.
        ProgramOptions o;
        std::string error;
        ASSERT_TRUE(parse({"--open", c.given, "--headless"}, o, error)) << c.given << ": " << error;
        // Must be an ASSERT, because the target is dereferenced on the next line.
        ASSERT_NE(o.open.target, nullptr) << c.given;
        EXPECT_STREQ(o.open.target->name, c.target) << c.given;
        EXPECT_EQ(o.open.value, c.value) << c.given;
        // The text keeps what was typed, argument included, next to the parsed target and value.
        EXPECT_EQ(o.open.text, c.given);
    }
    ProgramOptions none;
    std::string error;
    ASSERT_TRUE(parse({"--headless"}, none, error));
    EXPECT_EQ(none.open.target, nullptr) << "no --open: the game starts with the loading screen";
    EXPECT_FALSE(none.stats);
    // Parses into the same object again: the flag was false after the first call and must be true
    // after this one.
    ASSERT_TRUE(parse({"--stats"}, none, error));
    EXPECT_TRUE(none.stats);

    // --help lists every target, so a row added to the table is documented with it.
    const std::string usage = programUsage();
    // The two spaces before the name look for the indented row of the list, so a mention of the
    // name within a sentence is not enough.
    for (const OpenTarget& t : openTargets()) {
        EXPECT_NE(usage.find(std::string("  ") + t.name), std::string::npos) << t.name;
        EXPECT_NE(usage.find(t.shows), std::string::npos) << t.name;
    }
    EXPECT_NE(usage.find("--stats"), std::string::npos);
}

TEST(ProgramOptions, BadValuesAreRefusedWithTheOptionNamed) {
    struct Case {
        // A vector, since the rows differ in length: an option given without its value has one
        // entry.
        std::vector<const char*> args;
        const char* says;
    };
    // Each text is a part of the message. Some rows hold the wording of the rule and others just
    // the quoted value, which shows that the message repeats what was typed. The numbers sit close
    // to the limits: 86400.5 is just over a day, 100 is one below the smallest amount, and
    // 2147483648 is one more than an int holds. "1e400" is too large for a double, while "1e10"
    // fits one and is still out of range.
    const Case cases[] = {
        // Seconds: a finite, plain number from 0 to one virtual day.
        {{"--seconds", "inf"}, "--seconds takes a number of seconds from 0 to 86400"},
        {{"--seconds", "nan"}, "not 'nan'"},
        {{"--seconds", "1e10"}, "not '1e10'"},
        {{"--seconds", "86400.5"}, "not '86400.5'"},
        {{"--seconds", ""}, "not ''"},
        {{"--seconds", "-1"}, "not '-1'"},
        {{"--seconds", "1e400"}, "not '1e400'"},
        {{"--seconds", "0x10"}, "not '0x10'"},
        {{"--seconds", " 5"}, "not ' 5'"},
        {{"--seconds", "5s"}, "not '5s'"},
        {{"--seconds"}, "--seconds needs a value"},
        // Names that name nothing.
        {{"--script", ""}, "--script needs a file of steps"},
        {{"--data-dir", ""}, "--data-dir names no folder"},
        {{"--lang", "fr"}, "--lang takes zh or en, not 'fr'"},
        {{"--fast"}, "unknown option '--fast'"},
        // --open: a target of the table, with the argument it takes and no other.
        {{"--open"}, "--open needs a value"},
        {{"--open", ""}, "--open knows no target '' (targets: title, levelup, unlock, bigwin, megawin, hint"},
        {{"--open", "casino"}, "--open knows no target 'casino'"},
        {{"--open", "Title"}, "--open knows no target 'Title'"},
        {{"--open", "title:1"}, "--open title takes no argument, not 'title:1'"},
        {{"--open", "levelup:"}, "--open levelup takes no argument, not 'levelup:'"},
        {{"--open", "unlock"},
         "--open unlock:KIND needs a machine (0 or happyslot, 1 or luckyspin, 2 or cat, 3 "
         "or line), not 'unlock'"},
        {{"--open", "unlock:"}, "not 'unlock:'"},
        {{"--open", "unlock:4"}, "not 'unlock:4'"},
        {{"--open", "unlock:-1"}, "not 'unlock:-1'"},
        {{"--open", "unlock:03"}, "not 'unlock:03'"},
        {{"--open", "hint:cats"}, "--open hint:KIND needs a machine"},
        {{"--open", "hint:line:2"}, "not 'hint:line:2'"},
        {{"--open", "bigwin"},
         "--open bigwin:AMOUNT needs a whole number of coins from 101 (smaller wins open "
         "no pop-up) to 2147483647, not 'bigwin'"},
        {{"--open", "bigwin:100"}, "not 'bigwin:100'"},
        {{"--open", "bigwin:0"}, "not 'bigwin:0'"},
        {{"--open", "megawin:2147483648"}, "not 'megawin:2147483648'"},
        {{"--open", "megawin:99999999999999999999"}, "not 'megawin:99999999999999999999'"},
        {{"--open", "megawin:-500"}, "not 'megawin:-500'"},
        {{"--open", "megawin:+500"}, "not 'megawin:+500'"},
        {{"--open", "megawin: 500"}, "not 'megawin: 500'"},
        {{"--open", "megawin:1e6"}, "not 'megawin:1e6'"},
        {{"--open", "megawin:5000x"}, "not 'megawin:5000x'"},
    };
    for (const Case& c : cases) {
        ProgramOptions o;
        std::string error;
        std::string line;
        // Joins the arguments so that a failure names the command line; an empty value shows up as
        // a double space.
        for (const char* a : c.args) {
            line += std::string(a) + " ";
        }
        // A refusal must come with its reason, so the result and the message are checked together.
        EXPECT_FALSE(parse(c.args, o, error)) << line;
        EXPECT_NE(error.find(c.says), std::string::npos) << line << "-> " << error;
    }
}

TEST(ProgramOptions, TheScriptMustBeAReadableFileAndTheDataDirectoryAFolder) {
    kt::TempDir dir;
    kt::writeFile(dir.file("steps.txt"), "quit\n");
    // An empty plain file, put where the data directory is expected to be a folder.
    kt::writeFile(dir.file("a-file"), "");
    struct Case {
        std::string script;
        std::string dataDir;
        std::string says; // "": accepted
    };
    // An empty script or data directory here means that the option was not given. dir.path() ends
    // in a slash, so adding "." names the same folder in a second way, and both must be refused as
    // a directory. A data directory that does not exist yet is accepted, while a script that does
    // not exist is not.
    const Case cases[] = {
        {dir.file("steps.txt"), "", ""},
        {dir.path(), "", dir.path() + ": cannot read the script: it is a directory"},
        {dir.path() + ".", "", "it is a directory"},
        {dir.file("none.txt"), "", dir.file("none.txt") + ": cannot open the script: No such file"},
        {"", dir.file("a-file"), "--data-dir '" + dir.file("a-file") + "' is not a folder"},
        {"", dir.file("not-yet"), ""}, // made when the game starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " | " + c.dataDir);
        ProgramOptions o;
        // The fields are set directly, without parse(), so check() is tested by itself.
        o.script = c.script;
        o.dataDir = c.dataDir;
        std::string error;
        // The nullptr stands for an unset KOBAL_DATA_DIR, so the result does not depend on the
        // environment the tests run in.
        bool ok = o.check(nullptr, error);
        if (c.says.empty()) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// The data directory from --data-dir or KOBAL_DATA_DIR is absolute from the start (a relative one would
// be looked up among the content), and one given as empty is refused rather than falling back to the
// player's real save.
TEST(ProgramOptions, TheDataDirectoryIsMadeAbsoluteAndAnEmptyOneIsRefused) {
    kt::TempDir dir;
    // Given no buffer, getcwd allocates one of the right size, which is freed at the end of the
    // test.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    // This moves the whole test process, not just this test, so the old directory has to be
    // restored before the test ends.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    struct Case {
        const char* option;      // --data-dir, or nullptr when not given
        const char* environment; // KOBAL_DATA_DIR, or nullptr when unset
        std::string want;        // the data directory, or the start of the refusal
        bool refused;
    };
    // Relative paths are joined to the current directory and tidied: "./a/../saves/" loses its
    // dots although no folder "a" exists, and keeps its closing slash. An absolute path comes back
    // unchanged. An unset variable and an empty one differ: the first leaves the directory empty,
    // the second is refused.
    const Case cases[] = {
        {"saves", nullptr, dir.path() + "saves", false},
        {"./a/../saves/", nullptr, dir.path() + "saves/", false},
        {nullptr, "env-saves", dir.path() + "env-saves", false},
        {"saves", "env-saves", dir.path() + "saves", false}, // the option wins
        {"/abs/saves", nullptr, "/abs/saves", false},
        {nullptr, nullptr, "", false}, // the default place, decided by the engine
        {nullptr, "", "KOBAL_DATA_DIR names no folder", true},
    };
    // Results are gathered first and compared after the return to the old directory.
    std::vector<std::string> got;
    for (const Case& c : cases) {
        ProgramOptions o;
        // Without the option the field keeps its default, which lets the environment value be
        // used.
        if (c.option) {
            o.dataDir = c.option;
        }
        std::string error;
        bool ok = o.check(c.environment, error);
        // Holds the directory when the check passed and the message when it was refused, in the
        // order of the cases, so the index links the two lists below.
        got.push_back(ok ? o.dataDir : error);
        // An EXPECT and not an ASSERT: leaving the test here would skip the return to the old
        // directory and the freeing of its name.
        EXPECT_EQ(ok, !c.refused) << error;
    }
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // A refusal is compared by its start, so the rest of the message may change; an accepted
        // directory must match in full.
        if (cases[i].refused) {
            EXPECT_EQ(got[i].rfind(cases[i].want, 0), 0u) << got[i];
        } else {
            EXPECT_EQ(got[i], cases[i].want);
        }
    }
}

} // namespace
