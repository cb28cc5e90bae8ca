/*
 * Finds the folder with the game's content by trying a short list of places around the program
 * file. find takes a given folder or nothing else; without one it walks candidates, which start
 * from the program's real folder, and gathers the failed places for the error text.
 */
#include "ContentLocator.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KOBAL_INSTALLED_CONTENT
#error "KOBAL_INSTALLED_CONTENT (the installed content relative to the installed program) is set by the build"
#endif

namespace {

bool isDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of a file path: "/usr/games" for "/usr/games/kobal-slots", "." for a bare name.
std::string folderOf(const std::string& file) {
    // For "/kobal-slots" the slash is at 0 and substr would give "", so the root is returned by
    // name.
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : file.substr(0, slash);
}

// ".." steps resolved, so the places tried read as the folders they are.
std::string tidy(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

} // namespace

const char* ContentLocator::installedFromProgram() {
    return KOBAL_INSTALLED_CONTENT;
}

std::vector<std::string> ContentLocator::candidates(const std::string& programPath) {
    std::string dir = folderOf(tidy(programPath));
    // The root becomes "" so that joining gives "/Resources", not "//Resources".
    std::string prefix = dir == "/" ? "" : dir;
    return {prefix + "/../Resources", prefix + "/" + installedFromProgram(), prefix + "/Resources"};
}

std::string ContentLocator::find(const std::string& given, const std::string& programPath,
                                 std::string& error) {
    error.clear();
    if (!given.empty()) {
        // A wrong folder ends the search here; falling back to a candidate would hide the mistake.
        if (!isDir(given)) {
            error = "the content folder given with --resources, " + given + ", is not a folder";
            return "";
        }
        return given;
    }
    std::string tried;
    for (const std::string& candidate : candidates(programPath)) {
        if (isDir(candidate)) {
            // Tidied only for the result: "/usr/games/../share/games/kobal-slots" comes back as
            // "/usr/share/games/kobal-slots".
            return tidy(candidate);
        }
        tried += (tried.empty() ? "" : ", ") + candidate;
    }
    error = "no content beside the program (looked in " + tried +
            "); build the 'resources' target, or pass --resources";
    return "";
}

std::string ContentLocator::runningProgram() {
    char exe[PATH_MAX] = {0};
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink writes no terminating zero, so the length comes from n.
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}
