#include "ThreadCpuClock.h"

#include <algorithm>
#include <time.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif
#if defined(__linux__)
#include <linux/perf_event.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

std::int64_t nanoseconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr std::int64_t kResyncNanoseconds = ThreadCpuClock::kResyncMilliseconds * 1000000;
// The shortest span of wall time the time-stamp counter's rate is measured over (a few tens of
// nanoseconds of error in each end: a few parts in a hundred thousand).
constexpr std::int64_t kCalibrationNanoseconds = 2000000;

} // namespace

ThreadCpuClock::ThreadCpuClock(Method method) : owner_(::pthread_self()) {
#if defined(__linux__)
    if (method == Method::Mapped) {
        // A counter of this thread alone (pid 0, any CPU) that counts nothing we read: only its page's
        // updates at each switch matter. User time only, which unprivileged programs may open.
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = PERF_COUNT_SW_TASK_CLOCK;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        const long fd = ::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
        if (fd >= 0) {
            void* page = ::mmap(nullptr, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), PROT_READ,
                                MAP_SHARED, static_cast<int>(fd), 0);
            if (page != MAP_FAILED) {
                fd_ = static_cast<int>(fd);
                page_ = page;
            } else {
                ::close(static_cast<int>(fd));
            }
        }
        if (page_ && !switchesShow()) {
            ::munmap(const_cast<void*>(page_), static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
            ::close(fd_);
            page_ = nullptr;
            fd_ = -1;
        }
    }
#else
    (void)method;
#endif
    if (page_) {
        lastCpu_ = exactNanoseconds();
    }
}

ThreadCpuClock::~ThreadCpuClock() {
#if defined(__linux__)
    if (page_) {
        ::munmap(const_cast<void*>(page_), static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

bool ThreadCpuClock::switchesShow() const {
#if defined(__linux__)
    // Once a process: a kernel that did not update the page when it switches the thread out would have
    // every wait read as CPU time. A millisecond's wait shows whether this one does.
    static const bool shown = [this] {
        const std::uint32_t before = sequence();
        ::poll(nullptr, 0, 1);
        return sequence() != before;
    }();
    return shown;
#else
    return false;
#endif
}

double ThreadCpuClock::systemMilliseconds() {
    return static_cast<double>(nanoseconds(CLOCK_THREAD_CPUTIME_ID)) * 1e-6;
}

std::uint64_t ThreadCpuClock::ticks() {
#if defined(__x86_64__)
    return usesTicks() ? __rdtsc() : 0;
#else
    return 0;
#endif
}

bool ThreadCpuClock::usesTicks() {
#if defined(__x86_64__)
    // Only a counter that runs at one rate whatever the core's speed and sleep (an invariant TSC).
    static const bool invariant = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx) != 0 && (edx & (1u << 8)) != 0;
    }();
    return invariant;
#else
    return false;
#endif
}

std::uint32_t ThreadCpuClock::sequence() const {
#if defined(__linux__)
    const auto* page = static_cast<const volatile perf_event_mmap_page*>(page_);
    const std::uint32_t value = page->lock;
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // no reordering of the clock reads around it
    return value;
#else
    return 0;
#endif
}

std::int64_t ThreadCpuClock::exactNanoseconds() {
    // The CPU figure, the wall time and tick it goes with, and the page's sequence from then on, with no
    // switch among them (a switch in between would pair them wrongly: tried again).
    std::int64_t cpu = 0, wall = 0;
    std::uint64_t tick = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::uint32_t before = sequence();
        cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        wall = nanoseconds(CLOCK_MONOTONIC);
        tick = ticks();
        lastSequence_ = sequence();
        if (before == lastSequence_) {
            break;
        }
    }
    if (tickAnchor_ == 0) {
        tickAnchor_ = tick;
        wallAnchor_ = wall;
    } else if (tick > tickAnchor_ && wall - wallAnchor_ >= kCalibrationNanoseconds) {
        nanosecondsPerTick_ =
            static_cast<double>(wall - wallAnchor_) / static_cast<double>(tick - tickAnchor_);
    }
    exactCpu_ = cpu;
    exactWall_ = wall;
    exactTick_ = tick;
    return cpu;
}

double ThreadCpuClock::milliseconds() {
    if (!page_ || !::pthread_equal(owner_, ::pthread_self())) {
        return systemMilliseconds();
    }
    const std::uint32_t before = sequence();
    // Wall time since the last system call: by the time-stamp counter once it is calibrated against the
    // monotonic clock (a few nanoseconds cheaper to read), by the monotonic clock until then.
    const std::int64_t since =
        nanosecondsPerTick_ > 0.0
            ? static_cast<std::int64_t>(static_cast<double>(ticks() - exactTick_) * nanosecondsPerTick_)
            : nanoseconds(CLOCK_MONOTONIC) - exactWall_;
    const std::uint32_t after = sequence();
    std::int64_t cpu = 0;
    if (before == after && after == lastSequence_ && (after & 1u) == 0 && since >= 0 &&
        since < kResyncNanoseconds) {
        cpu = exactCpu_ + since; // on the core throughout: its CPU time is the wall time
    } else {
        cpu = exactNanoseconds();
    }
    // Never back in time, should an estimate have run ahead of the kernel's figure.
    cpu = std::max(lastCpu_, cpu);
    lastCpu_ = cpu;
    return static_cast<double>(cpu) * 1e-6;
}
