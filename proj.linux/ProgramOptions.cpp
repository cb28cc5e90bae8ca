/*
 * Reads the command line in two steps. parse() judges the words alone and stores them in the
 * fields; check() then looks at the file system and the environment, starting from the script and
 * dataDir that parse() left, so it has to run second. Both stop at the first problem and put the
 * reason in `error`, and fields set before that point keep their new values. The help text is put
 * together here too, with the list of targets taken from the --open table.
 */
#include "ProgramOptions.h"

#include "io/FileUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KOBAL_VERSION
#error "KOBAL_VERSION (the project's version) is set by the build"
#endif

namespace {

// A plain decimal number of seconds ("10", "2.5", "1e3"), finite, from 0 to the maximum.
bool parseSeconds(const std::string& text, double& out) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
        return false; // "", "inf", "nan", "0x10", " 5"
    }
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an older error would be
    // mistaken for one here.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // The end test refuses text that only starts with a number, such as "1.5.2", where reading
    // stops after "1.5". "1e999" fails through errno. Minus signs pass the filter above because
    // "1e-3" needs one, so "-5" is refused only here.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0 ||
        value > ProgramOptions::kMaxSeconds) {
        return false;
    }
    out = value;
    return true;
}

// A folder named for the save: absolute, and not something that is not a folder.
bool checkDataDir(const std::string& given, const std::string& what, std::string& out, std::string& error) {
    if (given.empty()) {
        error = what + " names no folder: give a folder, or leave it out for the default place";
        return false;
    }
    out = ke::FileUtils::absolutePath(given);
    struct stat st {};
    // Only something that exists and is no folder is refused. A path that stat() cannot find
    // passes, so the save may go to a folder that has yet to be made.
    if (::stat(out.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error = what + " '" + given + "' is not a folder";
        return false;
    }
    return true;
}

} // namespace

// The text is joined at run time because the target list comes from openTargetUsage(). The static
// string keeps the returned pointer valid for later callers.
const char* programUsage() {
    static const std::string usage =
        std::string(
            "Usage: kobal-slots [options]\n"
            "\n"
            "Options:\n"
            "  --headless           run without a window on a virtual clock (offscreen rendering)\n"
            "  --script FILE        run the steps of FILE (implies --headless); see the README\n"
            "  --seconds S          headless without a script: run S seconds of game time (default 10,\n"
            "                       at most 86400, one virtual day)\n"
            "  --data-dir DIR       where the save and preferences live (default: the XDG data dir;\n"
            "                       the environment variable KOBAL_DATA_DIR does the same)\n"
            "  --lang zh|en         interface language (default: from the locale)\n"
            "  --resources DIR      the game's content folder (default: found from the program's place:\n"
            "                       Resources/ of the build tree, or the installed\n"
            "                       share/games/kobal-slots)\n"
            "  --mute               no sound device\n"
            "  --open NAME          skip the loading screen and show one piece of the game at once (on a\n"
            "                       plain screen, the lobby or its machine), windowed or headless; NAME is\n"
            "                       one of:\n") +
        openTargetUsage() +
        "  --stats              at the end print the frames run, main-thread CPU per frame, draw calls\n"
        "                       per frame and peak memory (see the README)\n"
        "  --jvm                the host is the Java host (proj.jvm/) in a Java VM started in this process\n"
        "                       (needs a JDK or JRE; see the README)\n"
        "  --version            the game's version\n"
        "  --help               this text\n";
    return usage.c_str();
}

const char* programVersion() {
    return KOBAL_VERSION;
}

// Starts at 1 because argv[0] is the program's name. Options are applied in order, so a repeated
// one takes its last value. --help and --version only set flags: a bad option after them still
// makes the whole line fail.
bool ProgramOptions::parse(int argc, const char* const* argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Moves i on to the next word, so the loop does not read the value as an option. The word
        // is taken whatever it looks like: "--lang --mute" reads "--mute" as the language and is
        // refused for that.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = option + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (option == "--headless") {
            headless = true;
        } else if (option == "--script") {
            if (!value(script)) {
                return false;
            }
            // check() takes an empty script for none given, so an empty name has to be caught
            // here.
            if (script.empty()) {
                error = "--script needs a file of steps, not an empty name";
                return false;
            }
            headless = true;
        } else if (option == "--data-dir") {
            if (!value(dataDir)) {
                return false;
            }
            // An empty dataDir would make check() fall back to the environment variable, as if the
            // option had been left out.
            if (dataDir.empty()) {
                error = "--data-dir names no folder: give a folder, or leave it out for the default place";
                return false;
            }
        } else if (option == "--lang") {
            if (!value(lang)) {
                return false;
            }
            if (lang != "zh" && lang != "en") {
                error = "--lang takes zh or en, not '" + lang + "'";
                return false;
            }
        } else if (option == "--resources") {
            if (!value(resources)) {
                return false;
            }
        } else if (option == "--seconds") {
            std::string text;
            if (!value(text)) {
                return false;
            }
            if (!parseSeconds(text, seconds)) {
                error = "--seconds takes a number of seconds from 0 to 86400 (one virtual day), not '" +
                        text + "'";
                return false;
            }
        } else if (option == "--mute") {
            mute = true;
        } else if (option == "--open") {
            std::string name;
            if (!value(name)) {
                return false;
            }
            // parseOpenTarget() has already written the reason, so `error` is left alone.
            if (!parseOpenTarget(name, open, error)) {
                return false;
            }
        } else if (option == "--jvm") {
            jvm = true;
        } else if (option == "--stats") {
            stats = true;
        } else if (option == "--help" || option == "-h") {
            help = true;
        } else if (option == "--version") {
            version = true;
        } else {
            error = "unknown option '" + option + "'";
            return false;
        }
    }
    return true;
}

bool ProgramOptions::check(const char* dataDirFromEnvironment, std::string& error) {
    if (!script.empty()) {
        // Worded as the script runner words them, which checks again when it opens the file.
        struct stat st {};
        // access() is tried only when stat() succeeds, so errno belongs to the call that failed. A
        // readable directory passes both calls and needs its own test below.
        if (::stat(script.c_str(), &st) != 0 || ::access(script.c_str(), R_OK) != 0) {
            error = script + ": cannot open the script: " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error = script + ": cannot read the script: it is a directory";
            return false;
        }
    }
    // The option wins over the environment: when it is given, the variable is not even checked.
    if (!dataDir.empty()) {
        return checkDataDir(dataDir, "--data-dir", dataDir, error);
    }
    // Only null counts as unset. A variable set to nothing goes on to checkDataDir() and is
    // refused there. A good one ends up in dataDir, just as the option would.
    if (dataDirFromEnvironment) {
        return checkDataDir(dataDirFromEnvironment, "KOBAL_DATA_DIR", dataDir, error);
    }
    return true;
}
