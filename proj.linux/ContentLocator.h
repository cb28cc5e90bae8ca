// Where the program finds the game's built content. In order: the folder given with --resources; the build
// tree's Resources/ (build/Resources beside build/proj.linux/kobal-slots); the installed content, at the
// same place relative to the program as the install put it (share/games/kobal-slots beside games/ under
// one prefix: /usr/share/games/kobal-slots for /usr/games/kobal-slots); Resources/ in the program's own
// folder. The program's folder is where its file really is, symbolic links followed.
#pragma once

#include <string>
#include <vector>

class ContentLocator {
public:
    // The installed content relative to the installed program's folder ("../share/games/kobal-slots").
    static const char* installedFromProgram();
    // The places looked at for a program at `programPath` (an absolute file path), in order.
    static std::vector<std::string> candidates(const std::string& programPath);
    // The folder given, else the first candidate that is a folder; "" with the places tried in `error`
    // when there is none. A folder given that does not exist is an error too.
    static std::string find(const std::string& given, const std::string& programPath, std::string& error);
    // This process's program file (/proc/self/exe), "" when it cannot be read.
    static std::string runningProgram();
};
