// The real kobal-slots program as a child process of a test.
//
// - Environment: the test's own, with HOME and XDG_DATA_HOME inside the test's folder and KOBAL_DATA_DIR
//   unset (a run that lost its --data-dir can never reach a real save), then `Options::env` on top.
// - Output: standard output and error through pipes, kept apart (out(), err()) and together in the order
//   they came (output()); read while the test waits, never by sleeping.
// - Time: every wait is bounded by `Options::limitSeconds` of wall time; past it the program is killed,
//   so a hung program fails its test instead of hanging the suite. A child still running when the object
//   goes is killed.
//
//   kt::ProgramChild child(dir, {"--script", script, "--data-dir", data});
//   ASSERT_TRUE(child.waitForOutput("headless: running")) << child.output();
//   child.signal(SIGTERM);
//   EXPECT_EQ(child.finish(), 128 + SIGTERM) << child.output();
#pragma once

#include "TempDir.h"

#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace kt {

class ProgramChild {
public:
    struct Options {
        std::map<std::string, const char*> env; // variables to set; a value of nullptr unsets one
        std::string cwd;                        // "" for the test's own
        double limitSeconds = 120;              // far beyond any healthy run here; for each wait
    };

    ProgramChild(const TempDir& dir, const std::vector<std::string>& args) : ProgramChild(dir, args, {}) {}
    ProgramChild(const TempDir& dir, const std::vector<std::string>& args, const Options& options);
    // Another copy of the program, at `program`.
    ProgramChild(const std::string& program, const TempDir& dir, const std::vector<std::string>& args,
                 const Options& options);
    ~ProgramChild();
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    // Reads the output until it holds `text`; false when the program ended or the limit ran out first.
    bool waitForOutput(const std::string& text);

    void signal(int sig);

    // Waits for the end, reading what the program writes (killing it past the limit). The exit status,
    // or -1 when a signal ended it; signalledBy() tells which.
    int finish();

    int status() const;
    int signalledBy() const;
    bool timedOut() const { return timedOut_; }
    long peakMemoryKiB() const { return usage_.ru_maxrss; }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    const std::string& output() const { return output_; }

private:
    bool readSome(double seconds);
    void readReady(const pollfd* p);
    void drain();

    Options options_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_, err_, output_;
    int waitStatus_ = 0;
    rusage usage_{};
    bool exited_ = false; // the program has ended (seen through its pidfd)
    bool waited_ = false;
    bool timedOut_ = false;
};

// One run to its end.
struct ProgramRun {
    int status = -1;    // the exit status; -1 when it did not exit by itself
    std::string out;    // standard output
    std::string err;    // standard error
    std::string output; // both, in the order they came
};

ProgramRun runKobalSlots(const TempDir& dir, const std::vector<std::string>& args,
                         const ProgramChild::Options& options = {});

} // namespace kt
