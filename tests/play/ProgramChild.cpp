/*
 * Starts a program with its output on two pipes, collects what it writes and reaps it. The
 * constructor spawns it with an environment kept inside the test's folder and opens a pidfd, which
 * becomes readable when the process ends. waitForOutput() and finish() both loop on readSome(),
 * which polls the pipes and the pidfd together and stores the text through readReady(). Only
 * finish() reaps the process; waited_ then keeps signal() and the destructor from using a pid that
 * the system may have given to another process.
 */
#include "ProgramChild.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace kt {

namespace {

// The monotonic clock keeps the deadlines right when the system time is changed during a run.
double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// "NAME=value" for every variable the program starts with.
std::vector<std::string> programEnvironment(const TempDir& dir,
                                            const std::map<std::string, const char*>& env) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        auto eq = var.find('=');
        if (eq != std::string::npos) {
            vars[var.substr(0, eq)] = var.substr(eq + 1);
        }
    }
    // The order matters: `env` is applied last, so a test can set KOBAL_DATA_DIR again or replace
    // HOME.
    vars.erase("KOBAL_DATA_DIR");
    vars["HOME"] = dir.file("home");
    vars["XDG_DATA_HOME"] = dir.file("xdg");
    for (const auto& [name, value] : env) {
        if (value) {
            vars[name] = value;
        } else {
            vars.erase(name);
        }
    }
    std::vector<std::string> text;
    for (const auto& [name, value] : vars) {
        text.push_back(name + "=" + value);
    }
    return text;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn; the null
// at the end marks where the list stops.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

ProgramChild::ProgramChild(const TempDir& dir, const std::vector<std::string>& args, const Options& options)
    : ProgramChild(KOBAL_SLOTS_PROGRAM, dir, args, options) {}

ProgramChild::ProgramChild(const std::string& program, const TempDir& dir,
                           const std::vector<std::string>& args, const Options& options)
    : options_(options) {
    std::vector<std::string> envText = programEnvironment(dir, options.env);
    std::vector<char*> envp = pointers(envText);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp = pointers(argv);

    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // O_CLOEXEC keeps these descriptors out of every spawned program; the copies dup2 makes as 1
    // and 2 lose the flag and stay open. On failure pid_ stays -1, so finish() returns -1 at once.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        err_ = output_ = std::string("no pipe: ") + std::strerror(errno);
        for (int fd : {outPipe[0], outPipe[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    }
    const int spawned = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    // The parent's write ends are closed next: while it held them, the pipes would never reach
    // their end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (spawned != 0) {
        err_ = output_ = std::string("cannot start ") + argp[0] + ": " + std::strerror(spawned);
        pid_ = -1;
        return;
    }
    // If this fails, pidfd_ is -1, which poll() ignores; the end is then noticed only through the
    // pipes closing or the time running out.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ProgramChild::~ProgramChild() {
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        finish();
    }
    for (int fd : {outFd_, errFd_, pidfd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool ProgramChild::waitForOutput(const std::string& text) {
    const double deadline = now() + options_.limitSeconds;
    while (output_.find(text) == std::string::npos) {
        if (!readSome(deadline - now())) {
            // The last readSome() may have added the text and still returned false because the
            // program ended, so the output is searched once more.
            return output_.find(text) != std::string::npos;
        }
    }
    return true;
}

void ProgramChild::signal(int sig) {
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, sig);
    }
}

int ProgramChild::finish() {
    if (waited_ || pid_ <= 0) {
        return status();
    }
    const double deadline = now() + options_.limitSeconds;
    while (readSome(deadline - now())) {
    }
    if (!exited_) {
        bool ended = false;
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            // Once the deadline has passed this is 0 or less, and 0 is passed on: poll() would
            // take a negative value as no limit.
            const int left = static_cast<int>((deadline - now()) * 1000);
            int ready = 0;
            do {
                ready = ::poll(&p, 1, left > 0 ? left : 0);
            } while (ready < 0 && errno == EINTR);
            ended = ready > 0;
        }
        // Without a pidfd, a program that closed its output before the limit is waited for as it is.
        if (!ended && (pidfd_ >= 0 || now() >= deadline)) {
            ::kill(pid_, SIGKILL);
            timedOut_ = true;
        }
    }
    // wait4 also fills usage_, which peakMemoryKiB() reads.
    while (::wait4(pid_, &waitStatus_, 0, &usage_) < 0 && errno == EINTR) {
    }
    waited_ = true;
    drain();
    return status();
}

int ProgramChild::status() const {
    return waited_ && WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
}

int ProgramChild::signalledBy() const {
    return waited_ && WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
}

// One read of what is there on either pipe, waiting up to `seconds`. False once no more output can come:
// both pipes closed, the program ended (what it left in the pipes is read first), or the time is up.
bool ProgramChild::readSome(double seconds) {
    if ((outFd_ < 0 && errFd_ < 0) || exited_ || seconds <= 0) {
        return false;
    }
    pollfd p[3] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {exited_ ? -1 : pidfd_, POLLIN, 0}};
    // The added millisecond rounds up: 0.0004 s left would otherwise become 0 and make the
    // caller's loop spin.
    const int ready = ::poll(p, 3, static_cast<int>(seconds * 1000) + 1);
    if (ready < 0 && errno == EINTR) {
        return true;
    }
    if (ready <= 0) {
        return false;
    }
    readReady(p);
    if (p[2].revents != 0) {
        exited_ = true;
        drain();
        return false;
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

// One read from each pipe that `p` (standard output, then error) found ready; a pipe at its end is closed.
void ProgramChild::readReady(const pollfd* p) {
    for (int i = 0; i < 2; ++i) {
        // A pipe whose writers are gone reports POLLHUP, so any event leads to a read, which then
        // returns 0 and closes it.
        if (p[i].revents == 0) {
            continue;
        }
        int& fd = i == 0 ? outFd_ : errFd_;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(fd);
            fd = -1;
            continue;
        }
        (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        output_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads what is already in the pipes without waiting for more (a process the program started may hold
// them open after it has ended).
void ProgramChild::drain() {
    for (;;) {
        pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        // With both pipes closed poll() has nothing to watch and returns 0, which ends the loop.
        if (::poll(p, 2, 0) <= 0) {
            return;
        }
        readReady(p);
    }
}

ProgramRun runKobalSlots(const TempDir& dir, const std::vector<std::string>& args,
                         const ProgramChild::Options& options) {
    ProgramChild child(dir, args, options);
    ProgramRun run;
    run.status = child.finish();
    run.out = child.out();
    run.err = child.err();
    run.output = child.output();
    return run;
}

} // namespace kt
