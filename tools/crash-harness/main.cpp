// crash-harness: kills a save loop through the record store with SIGKILL at random moments, during its
// start-up and while it saves, and after every kill checks that the database passes integrity_check and
// holds the last acknowledged record or the one after it. With --game, every fourth kill is of the
// headless game during its start-up instead. Prints a one-line summary; the exit status is 1 on any
// failure.
//
//   crash-harness [--kills N] [--seed S] [--dir DIR] [--game PATH] [--verbose]
//   crash-harness loop DIR [--steps N]      the save loop itself (what the driver starts)
#include "Driver.h"
#include "SaveLoop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: crash-harness [--kills N] [--seed S] [--dir DIR] [--game PATH] [--verbose]\n"
                         "       crash-harness loop DIR [--steps N]\n");
    return 2;
}

bool parseCount(const char* text, long long low, long long high, long long& out) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

std::string selfPath(const char* argv0) {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return argv0;
    }
    buffer[n] = '\0';
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "loop") == 0) {
        if (argc < 3 || !*argv[2]) {
            return usage();
        }
        long long steps = 10000000;
        if (argc == 5 && std::strcmp(argv[3], "--steps") == 0) {
            if (!parseCount(argv[4], 1, 1000000000, steps)) {
                return usage();
            }
        } else if (argc != 3) {
            return usage();
        }
        std::string dir = argv[2];
        if (dir.back() != '/') {
            dir += '/';
        }
        return crash::runSaveLoop(dir, static_cast<int>(steps));
    }

    crash::DriverOptions options;
    options.self = selfPath(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        long long v = 0;
        if (a == "--kills" && hasValue && parseCount(argv[i + 1], 1, 100000000, v)) {
            options.kills = static_cast<int>(v);
            ++i;
        } else if (a == "--seed" && hasValue && parseCount(argv[i + 1], 1, INT64_MAX, v)) {
            options.seed = static_cast<uint64_t>(v);
            ++i;
        } else if (a == "--dir" && hasValue && *argv[i + 1]) {
            options.workDir = argv[++i];
        } else if (a == "--game" && hasValue && *argv[i + 1]) {
            options.game = argv[++i];
        } else if (a == "--verbose") {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "crash-harness: bad argument '%s'\n", a.c_str());
            return usage();
        }
    }
    return crash::runDriver(options);
}
