// The calling thread's CPU time, for `--stats` to read once a frame without a system call.
//
// On Linux a thread's CPU clock (CLOCK_THREAD_CPUTIME_ID) is a system call, which costs more than a frame
// that draws nothing. Time on the monotonic clock is not (the kernel maps it into the process). While a
// thread stays on its core, the two advance together, so this clock counts the monotonic time between two
// reads as CPU time as long as the thread was not switched out in between, and reads the kernel's CPU
// clock otherwise. It learns of a switch from a task-clock perf event of the thread's own: the kernel
// updates that event's mapped page (and its sequence number) each time it switches the thread in or out.
//
// Where the page is not to be had (perf events not permitted, another system, a kernel that does not update
// it at a switch: checked once by a 1 ms wait), or when read from another thread than the one that made the
// clock, every read is the system call.
//
// The approximation: between two switches, time the core spent on interrupts and time a virtual machine's
// host took the core away count as the thread's CPU (the kernel's clock leaves them out). So that does not
// pile up, the clock goes back to the kernel's figure at least every `kResyncMilliseconds` of wall time: a
// reading is never below the kernel's figure for the same moment, and above it by at most that time since
// the last system call. Readings never go back in time.
#pragma once

#include <cstdint>
#include <pthread.h>

class ThreadCpuClock {
public:
    enum class Method {
        Mapped,     // the perf event's page where the kernel allows it, else the system call
        SystemCall, // the system call every time
    };
    static constexpr std::int64_t kResyncMilliseconds = 50;

    explicit ThreadCpuClock(Method method = Method::Mapped);
    ~ThreadCpuClock();
    ThreadCpuClock(const ThreadCpuClock&) = delete;
    ThreadCpuClock& operator=(const ThreadCpuClock&) = delete;

    // The calling thread's CPU time, in milliseconds since it started.
    double milliseconds();
    // Whether reads on the thread that made the clock go through the mapped page.
    bool isMapped() const { return page_ != nullptr; }

    // The kernel's figure: CLOCK_THREAD_CPUTIME_ID, a system call.
    static double systemMilliseconds();

private:
    std::int64_t exactNanoseconds();
    std::uint32_t sequence() const;
    bool switchesShow() const;
    static bool usesTicks();
    static std::uint64_t ticks(); // the time-stamp counter where usesTicks(), else 0

    int fd_ = -1;
    const void* page_ = nullptr; // perf_event_mmap_page
    pthread_t owner_{};
    std::uint32_t lastSequence_ = 0;
    std::int64_t lastCpu_ = 0; // ns, the last reading
    // The last system call: its CPU figure and the wall time (ns) and tick it was read at.
    std::int64_t exactCpu_ = 0;
    std::int64_t exactWall_ = 0;
    std::uint64_t exactTick_ = 0;
    // The time-stamp counter's rate, measured from the first system call to the latest (0: not yet).
    std::uint64_t tickAnchor_ = 0;
    std::int64_t wallAnchor_ = 0;
    double nanosecondsPerTick_ = 0.0;
};
