// ThreadCpuClock against the kernel's thread CPU clock: frames that compute, frames that wait on another
// thread, empty frames, and reads from a thread other than the clock's.
#include "ThreadCpuClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Burns `ms` of the calling thread's CPU, by the kernel's clock.
void spin(double ms) {
    const double until = ThreadCpuClock::systemMilliseconds() + ms;
    std::atomic<unsigned> sink{0};
    while (ThreadCpuClock::systemMilliseconds() < until) {
        sink.fetch_add(1, std::memory_order_relaxed);
    }
}

// Blocks until a helper thread has burnt `ms` of its own CPU: this thread is switched out meanwhile.
void waitForHelper(double ms) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread helper([&] {
        spin(ms);
        const char done = 1;
        EXPECT_EQ(::write(fds[1], &done, 1), 1);
    });
    char got = 0;
    EXPECT_EQ(::read(fds[0], &got, 1), 1);
    helper.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each kind of frame, twenty times in a row, timed by the clock and by the kernel. A reading may count an
// interrupt or time the host took the core as CPU, so single frames get some slack; the typical frame and the
// sum must agree.
TEST(ThreadCpuClock, FramesReadAsTheKernelsThreadCpuTime) {
    struct Kind {
        const char* name;
        void (*work)();
    };
    const Kind kinds[] = {
        {"computes 2 ms", [] { spin(2.0); }},
        {"waits 3 ms on another thread", [] { waitForHelper(3.0); }},
        {"does nothing", [] {}},
        {"computes 0.2 ms, waits, computes",
         [] {
             spin(0.2);
             waitForHelper(1.0);
             spin(0.2);
         }},
    };
    for (ThreadCpuClock::Method method :
         {ThreadCpuClock::Method::Mapped, ThreadCpuClock::Method::SystemCall}) {
        ThreadCpuClock clock(method);
        if (method == ThreadCpuClock::Method::SystemCall) {
            EXPECT_FALSE(clock.isMapped());
        }
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + (clock.isMapped() ? ", mapped" : ", system call"));
            std::vector<double> errors, kernels;
            double clockSum = 0, kernelSum = 0;
            for (int frame = 0; frame < 20; ++frame) {
                const double k0 = ThreadCpuClock::systemMilliseconds();
                const double c0 = clock.milliseconds();
                kind.work();
                const double c1 = clock.milliseconds();
                const double k1 = ThreadCpuClock::systemMilliseconds();
                const double kernel = k1 - k0, ours = c1 - c0;
                EXPECT_GE(ours, 0.0) << "frame " << frame;
                EXPECT_GE(ours, kernel - 0.5) << "frame " << frame;
                errors.push_back(ours - kernel);
                kernels.push_back(kernel);
                clockSum += ours;
                kernelSum += kernel;
            }
            // Slack for a machine whose host takes its cores now and then (5 %); counting a wait would
            // be 3 ms a frame over.
            EXPECT_LT(std::abs(median(errors)), 0.1 + 0.05 * median(kernels));
            EXPECT_LT(std::abs(clockSum - kernelSum), 1.0 + 0.05 * kernelSum)
                << "clock " << clockSum << " ms, kernel " << kernelSum << " ms";
        }
    }
}

// Read from another thread, the clock tells that thread's CPU time, not its maker's.
TEST(ThreadCpuClock, ReadFromAnotherThreadItIsThatThreadsTime) {
    ThreadCpuClock clock;
    spin(3.0);
    const double mine = clock.milliseconds();
    double theirs = 0, theirKernel = 0;
    std::thread other([&] {
        spin(1.0);
        theirs = clock.milliseconds();
        theirKernel = ThreadCpuClock::systemMilliseconds();
    });
    other.join();
    EXPECT_GE(mine, 3.0);
    EXPECT_LE(theirs, theirKernel);
    EXPECT_GE(theirs, 1.0);
    EXPECT_LT(theirs, 2.5) << "the maker's 3 ms are not in it";
}

} // namespace
