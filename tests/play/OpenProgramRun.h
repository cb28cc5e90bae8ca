// One run of the real kobal-slots program for the --open and --stats tests: its standard output and error
// kept apart in files under the test's folder, HOME and XDG_DATA_HOME inside that folder (a run that lost
// its --data-dir can never reach a real save), killed after a generous limit so a hung program fails its
// test instead of hanging the suite. An optional signal is sent once the error output holds a given line.
#pragma once

#include "TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kt {

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit by itself
    std::string out; // standard output
    std::string err; // standard error
    std::string all() const { return out + err; }
};

struct ProgramRunOptions {
    std::map<std::string, const char*> env; // variables to set; nullptr unsets
    int signal = 0;                         // sent once `signalAfter` shows in the error output
    std::string signalAfter;
    int limitSeconds = 120;
    std::string cwd; // "" for the test's own
};

inline ProgramRun runKobalSlots(const TempDir& dir, const std::vector<std::string>& args,
                                const ProgramRunOptions& options = {}) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        auto eq = var.find('=');
        if (eq != std::string::npos) {
            vars[var.substr(0, eq)] = var.substr(eq + 1);
        }
    }
    vars.erase("KOBAL_DATA_DIR");
    vars["HOME"] = dir.file("home");
    vars["XDG_DATA_HOME"] = dir.file("xdg");
    for (const auto& [name, value] : options.env) {
        if (value) {
            vars[name] = value;
        } else {
            vars.erase(name);
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : vars) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& var : envText) {
        envp.push_back(var.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argv = {KOBAL_SLOTS_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    const std::string outPath = dir.file("run.out"), errPath = dir.file("run.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0) {
        run.err = std::string("cannot start ") + argp[0] + ": " + std::strerror(spawned);
        return run;
    }
    // Watch the child through a pidfd: its end, the line to signal after, the time limit.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool signalled = options.signal == 0;
    while (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            break; // ended
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > options.limitSeconds) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (!signalled && readFile(errPath).find(options.signalAfter) != std::string::npos) {
            ::kill(pid, options.signal);
            signalled = true;
        }
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

} // namespace kt
