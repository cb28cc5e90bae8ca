// The driver: runs the save loop (or the headless game) in a child process, kills it with SIGKILL at a
// random moment, and checks the save file the kill left behind.
#pragma once

#include <cstdint>
#include <string>

namespace crash {

struct DriverOptions {
    int kills = 200;
    uint64_t seed = 0;   // 0: drawn from the system
    std::string workDir; // "": a new temp dir, removed at the end unless something failed
    std::string game;    // path of kobal-slots: every fourth kill is of the headless game's start-up
    std::string self;    // this program, run as "loop DIR" for the save loop
    bool verbose = false;
};

int runDriver(const DriverOptions& options);

} // namespace crash
