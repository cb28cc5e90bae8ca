// The program's options: what is refused before the game starts, and the data directory made absolute.
#include "ProgramOptions.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool parse(std::vector<const char*> args, ProgramOptions& o, std::string& error) {
    args.insert(args.begin(), "kobal-slots");
    return o.parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(ProgramOptions, GoodCommandLinesAreTakenAsTheySay) {
    ProgramOptions o;
    std::string error;
    ASSERT_TRUE(
        parse({"--headless", "--seconds", "2.5", "--lang", "en", "--mute", "--data-dir", "/tmp/x"}, o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.lang, "en");
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.dataDir, "/tmp/x");

    ProgramOptions defaults;
    ASSERT_TRUE(parse({"--script", "steps.txt"}, defaults, error)) << error;
    EXPECT_TRUE(defaults.headless) << "a script implies headless";
    EXPECT_DOUBLE_EQ(defaults.seconds, 10.0);

    for (const char* seconds : {"0", "86400", "1e3", "0.016"}) {
        ProgramOptions s;
        EXPECT_TRUE(parse({"--seconds", seconds}, s, error)) << seconds << ": " << error;
    }
}

TEST(ProgramOptions, BadValuesAreRefusedWithTheOptionNamed) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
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
    };
    for (const Case& c : cases) {
        ProgramOptions o;
        std::string error;
        std::string line;
        for (const char* a : c.args) {
            line += std::string(a) + " ";
        }
        EXPECT_FALSE(parse(c.args, o, error)) << line;
        EXPECT_NE(error.find(c.says), std::string::npos) << line << "-> " << error;
    }
}

TEST(ProgramOptions, TheScriptMustBeAReadableFileAndTheDataDirectoryAFolder) {
    kt::TempDir dir;
    kt::writeFile(dir.file("steps.txt"), "quit\n");
    kt::writeFile(dir.file("a-file"), "");
    struct Case {
        std::string script;
        std::string dataDir;
        std::string says; // "": accepted
    };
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
        o.script = c.script;
        o.dataDir = c.dataDir;
        std::string error;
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
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    struct Case {
        const char* option;      // --data-dir, or nullptr when not given
        const char* environment; // KOBAL_DATA_DIR, or nullptr when unset
        std::string want;        // the data directory, or the start of the refusal
        bool refused;
    };
    const Case cases[] = {
        {"saves", nullptr, dir.path() + "saves", false},
        {"./a/../saves/", nullptr, dir.path() + "saves/", false},
        {nullptr, "env-saves", dir.path() + "env-saves", false},
        {"saves", "env-saves", dir.path() + "saves", false}, // the option wins
        {"/abs/saves", nullptr, "/abs/saves", false},
        {nullptr, nullptr, "", false}, // the default place, decided by the engine
        {nullptr, "", "KOBAL_DATA_DIR names no folder", true},
    };
    std::vector<std::string> got;
    for (const Case& c : cases) {
        ProgramOptions o;
        if (c.option) {
            o.dataDir = c.option;
        }
        std::string error;
        bool ok = o.check(c.environment, error);
        got.push_back(ok ? o.dataDir : error);
        EXPECT_EQ(ok, !c.refused) << error;
    }
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (cases[i].refused) {
            EXPECT_EQ(got[i].rfind(cases[i].want, 0), 0u) << got[i];
        } else {
            EXPECT_EQ(got[i], cases[i].want);
        }
    }
}

} // namespace
