// The real kobal-slots program as a process: ending on SIGTERM and SIGINT, refusing bad options with
// status 2, saying so when the display is gone, one copy per data directory, flat memory over a long
// headless run, and preferences kept under a relative data directory.
//
// Every child is waited for with a generous limit and killed past it, so a hung program fails its test
// instead of hanging the suite. Nothing here waits for a fixed time: a child is signalled once it has
// printed the line that says it is running.
#include "ProgramChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

constexpr int kGuardSeconds = 120; // far beyond any healthy run here
const char* const kRunningLine = "headless: running";

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One run of the program at the info level (the line that says it runs is an info line), `env` on top.
class Child : public kt::ProgramChild {
public:
    Child(const kt::TempDir& dir, const std::vector<std::string>& args,
          const std::map<std::string, const char*>& env = {}, const std::string& cwd = "")
        : kt::ProgramChild(dir, args, options(env, cwd)) {}

private:
    static Options options(const std::map<std::string, const char*>& env, const std::string& cwd) {
        Options o;
        o.env = {{"KOBAL_LOG_LEVEL", "info"}};
        for (const auto& [name, value] : env) {
            o.env[name] = value;
        }
        o.cwd = cwd;
        o.limitSeconds = kGuardSeconds;
        return o;
    }
};

// A script that keeps the game busy far longer than any test waits: it only ends by a signal.
std::string foreverScript(const kt::TempDir& dir) {
    std::string steps;
    for (int i = 0; i < 5000; ++i) {
        steps += "wait 86400\n";
    }
    kt::writeFile(dir.file("forever.txt"), steps);
    return dir.file("forever.txt");
}

// SIGTERM (from `timeout`, a supervisor) and SIGINT (Ctrl-C) end the program at its next frame, through
// its ordinary shutdown, with status 128 + the signal, sound on or off, headless or in a window.
TEST(ProgramProcess, EndsPromptlyAndCleanlyOnSigtermAndSigint) {
    struct Case {
        const char* what;
        int sig;
        std::vector<std::string> args;
        std::map<std::string, const char*> env;
        const char* running; // the line that says the loop runs
    };
    kt::TempDir dir;
    const std::string script = foreverScript(dir);
    const Case cases[] = {
        {"headless with sound, SIGTERM", SIGTERM, {"--script", script}, {}, kRunningLine},
        {"headless with sound, SIGINT", SIGINT, {"--script", script}, {}, kRunningLine},
        {"headless muted, SIGTERM", SIGTERM, {"--script", script, "--mute"}, {}, kRunningLine},
        // A window on SDL's offscreen driver, asked for by name: the windowed loop without a display.
        {"windowed with sound, SIGTERM",
         SIGTERM,
         {},
         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
         "SdlGLView: '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::TempDir data;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", data.path()});
        Child child(dir, args, c.env);
        ASSERT_TRUE(child.waitForOutput(c.running)) << child.output();
        double sent = now();
        child.signal(c.sig);
        int status = child.finish();
        double took = now() - sent;
        EXPECT_FALSE(child.timedOut()) << "still running " << kGuardSeconds << " s after the signal";
        EXPECT_EQ(child.signalledBy(), 0) << "killed by the signal instead of ending on it";
        EXPECT_EQ(status, 128 + c.sig) << child.output();
        EXPECT_NE(child.output().find("stopped by signal"), std::string::npos) << child.output();
        RecordProperty(std::string("seconds_to_end_") + std::to_string(&c - cases), std::to_string(took));
    }
}

// Refused before the game starts, with the reason and status 2: nothing is made in the data directory.
TEST(ProgramProcess, BadOptionsExitWithStatusTwoBeforeTheGameStarts) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, const char*> env;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--seconds", "inf"}, {}, "--seconds takes a number of seconds from 0 to 86400"},
        {{"--headless", "--seconds", "nan"}, {}, "not 'nan'"},
        {{"--headless", "--seconds", "1e10"}, {}, "not '1e10'"},
        {{"--headless", "--seconds", ""}, {}, "not ''"},
        {{"--headless", "--seconds", "-3"}, {}, "not '-3'"},
        {{"--script", ""}, {}, "--script needs a file of steps"},
        {{"--script", dir.path()}, {}, "cannot read the script: it is a directory"},
        {{"--script", dir.file("none.txt")}, {}, "cannot open the script"},
        {{"--headless", "--data-dir", ""}, {}, "--data-dir names no folder"},
        {{"--headless"}, {{"KOBAL_DATA_DIR", ""}}, "KOBAL_DATA_DIR names no folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.env.empty() && std::find(args.begin(), args.end(), "--data-dir") == args.end()) {
            args.insert(args.end(), {"--data-dir", data});
        }
        std::string line;
        for (const auto& a : args) {
            line += "'" + a + "' ";
        }
        SCOPED_TRACE(line);
        Child child(dir, args, c.env);
        EXPECT_EQ(child.finish(), 2) << child.output();
        EXPECT_NE(child.output().find(c.says), std::string::npos) << child.output();
        EXPECT_EQ(child.output().find("the game has started"), std::string::npos) << child.output();
    }
    struct stat st {};
    EXPECT_NE(::stat(data.c_str(), &st), 0) << "nothing was started, so nothing was made";
    EXPECT_NE(::stat(dir.file("home/.local/share/kobal-slots").c_str(), &st), 0)
        << "an empty data directory never falls back to the real save";
    EXPECT_NE(::stat(dir.file("xdg/kobal-slots").c_str(), &st), 0);
}

// In a window without a display the program says why, hints at headless, and exits 1 before anything
// is opened: with DISPLAY naming a server that is not there as with no DISPLAY at all.
TEST(ProgramProcess, AWindowWithNoDisplayToShowItOnSaysSoAndExits) {
    kt::TempDir dir;
    // A display number no X server on this machine listens on.
    int number = 99;
    struct stat st {};
    while (::stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &st) == 0) {
        ++number;
    }
    const std::string dead = ":" + std::to_string(number);
    struct Case {
        const char* display;
        const char* says;
    };
    const Case cases[] = {
        {dead.c_str(), "cannot open the display DISPLAY=:"},
        {nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    // With DISPLAY set and no session bus, the D-Bus library SDL loads tries to find one through the X
    // display, fails, and loses 1 KiB doing so; that one library is kept out of the leak checker's report
    // (sanitizer builds only: other builds ignore the variable).
    const std::string suppressions = dir.file("lsan.supp");
    kt::writeFile(suppressions, "leak:libdbus-1.so\n");
    const std::string lsan = "suppressions=" + suppressions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "no DISPLAY");
        Child child(dir, {"--mute", "--data-dir", dir.file("data")},
                    {{"DISPLAY", c.display},
                     {"WAYLAND_DISPLAY", nullptr},
                     {"SDL_VIDEODRIVER", nullptr},
                     {"LSAN_OPTIONS", lsan.c_str()}});
        EXPECT_EQ(child.finish(), 1) << child.output();
        EXPECT_FALSE(child.timedOut()) << "ran on with no window";
        EXPECT_NE(child.output().find(c.says), std::string::npos) << child.output();
        if (c.display) {
            EXPECT_NE(child.output().find(c.display), std::string::npos) << "the display is named";
        }
        EXPECT_NE(child.output().find("Run the game headless instead"), std::string::npos) << child.output();
        // The hint names every step a script can take.
        EXPECT_NE(child.err().find("(steps: wait, tap, drag, key, type, shot, dump, background, foreground, "
                                   "quit;"),
                  std::string::npos)
            << child.err();
        EXPECT_EQ(child.output().find("the game has started"), std::string::npos) << child.output();
    }
}

// Two copies on one data directory: the second says so and exits 1 without touching the save; once the
// first has ended (however it ended) the directory is free again.
TEST(ProgramProcess, ASecondCopyOnTheSameDataDirectorySaysSoAndExits) {
    kt::TempDir dir;
    const std::string script = foreverScript(dir);
    const std::string data = dir.file("data");
    for (int endBy : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(endBy == SIGKILL ? "first killed" : "first ended");
        Child first(dir, {"--script", script, "--mute", "--data-dir", data});
        ASSERT_TRUE(first.waitForOutput(kRunningLine)) << first.output();

        Child second(dir, {"--headless", "--seconds", "1", "--mute", "--data-dir", data});
        EXPECT_EQ(second.finish(), 1) << second.output();
        EXPECT_NE(second.output().find("another copy of the game"), std::string::npos) << second.output();
        EXPECT_NE(second.output().find(data), std::string::npos) << "the directory is named";
        EXPECT_EQ(second.output().find("the game has started"), std::string::npos) << second.output();

        // The lock file deleted under the running copy: the folder is still held.
        ASSERT_EQ(::unlink((data + "/kobal-slots.lock").c_str()), 0);
        Child unlocked(dir, {"--headless", "--seconds", "1", "--mute", "--data-dir", data});
        EXPECT_EQ(unlocked.finish(), 1) << unlocked.output();
        EXPECT_NE(unlocked.output().find("another copy of the game"), std::string::npos) << unlocked.output();

        Child elsewhere(dir, {"--headless", "--seconds", "1", "--mute", "--data-dir", dir.file("other")});
        EXPECT_EQ(elsewhere.finish(), 0) << elsewhere.output();

        first.signal(endBy);
        first.finish();
        Child third(dir, {"--headless", "--seconds", "1", "--mute", "--data-dir", data});
        EXPECT_EQ(third.finish(), 0) << "no stale lock: " << third.output();
    }
}

// A long headless run stays flat: the peak memory of 120 s of game time is that of 30 s.
TEST(ProgramProcess, ALongHeadlessRunDoesNotGrow) {
    kt::TempDir dir;
    long peak[2] = {0, 0};
    const char* seconds[2] = {"30", "120"};
    for (int i = 0; i < 2; ++i) {
        Child child(dir, {"--headless", "--mute", "--seconds", seconds[i], "--data-dir", dir.file("data")});
        ASSERT_EQ(child.finish(), 0) << child.output();
        peak[i] = child.peakMemoryKiB();
    }
    RecordProperty("peak_kib_30s", std::to_string(peak[0]));
    RecordProperty("peak_kib_120s", std::to_string(peak[1]));
    EXPECT_LE(peak[1], peak[0] + peak[0] / 10 + 8 * 1024)
        << "30 s: " << peak[0] / 1024 << " MiB, 120 s: " << peak[1] / 1024 << " MiB";
}

// A relative data directory is taken from where the program was started: the preferences saved there
// are read back, not looked up among the content and lost.
TEST(ProgramProcess, ARelativeDataDirectoryKeepsThePreferences) {
    kt::TempDir dir;
    const std::string saved = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
                              "  <bool key=\"key_LuckySpin\">true</bool>\n</preferences>\n";
    for (bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "KOBAL_DATA_DIR" : "--data-dir");
        const std::string name = fromEnvironment ? "env-saves" : "saves";
        ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
        kt::writeFile(dir.file(name + "/UserDefault.xml"), saved);
        std::vector<std::string> args = {"--headless", "--mute", "--seconds", "1"};
        std::map<std::string, const char*> env;
        if (fromEnvironment) {
            env["KOBAL_DATA_DIR"] = name.c_str();
        } else {
            args.insert(args.end(), {"--data-dir", name});
        }
        Child child(dir, args, env, dir.path());
        ASSERT_EQ(child.finish(), 0) << child.output();
        std::string prefs = kt::readFile(dir.file(name + "/UserDefault.xml"));
        EXPECT_NE(prefs.find("<bool key=\"key_LuckySpin\">true</bool>"), std::string::npos) << prefs;
        EXPECT_NE(prefs.find("<bool key=\"key_777\">true</bool>"), std::string::npos) << prefs;
    }
}

} // namespace
