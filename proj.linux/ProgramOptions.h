// The desktop program's options and the checks made before the game starts (see `kobal-slots --help`).
// Every refusal says which option was wrong and why; the program then exits with status 2 without starting
// the game.
#pragma once

#include "OpenTarget.h"

#include <string>

struct ProgramOptions {
    // The longest headless run without a script, as for a script's wait: one virtual day.
    static constexpr double kMaxSeconds = 86400.0;
    static constexpr double kDefaultSeconds = 10.0;

    bool headless = false;
    std::string script;    // a step file (implies headless); "" for none
    std::string dataDir;   // absolute once checked; "" for the default place
    std::string lang;      // "zh", "en" or "" (from the locale)
    std::string resources; // "" to look beside the program
    double seconds = kDefaultSeconds;
    bool mute = false;
    OpenRequest open; // --open NAME: the piece to show in place of the loading screen
    bool stats = false;
    bool jvm = false; // the host is the Java host, in a Java VM started in this process
    bool help = false;
    bool version = false;

    // Reads the command line. False with the reason on the first option that is unknown, lacks its value
    // or has a bad one.
    bool parse(int argc, const char* const* argv, std::string& error);
    // Checks what depends on the files and the environment: the script can be read and is no folder (a
    // pipe will do), and the data directory (--data-dir, else the environment variable KOBAL_DATA_DIR,
    // given as `dataDirFromEnvironment`, null when unset) names a folder and is made absolute. False with
    // the reason.
    bool check(const char* dataDirFromEnvironment, std::string& error);
};

// The --help text.
const char* programUsage();
// The game's version ("0.1.0"), as --version prints it and the package is named.
const char* programVersion();
