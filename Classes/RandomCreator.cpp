#include "RandomCreator.h"

#include "base/Log.h"
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#if __has_include(<sys/random.h>)
#include <sys/random.h>
#if !defined(__EMSCRIPTEN__)
#define KOBAL_HAVE_GETRANDOM 1
#endif
#endif
#ifndef KOBAL_HAVE_GETRANDOM
#define KOBAL_HAVE_GETRANDOM 0
#endif

namespace {

constexpr uint32_t kModulus = 2147483647u; // 2^31 - 1
constexpr uint32_t kMultiplier = 16807u;
// With a prime modulus and a state that starts in 1 ... kModulus - 1, a step can reach neither 0
// nor kModulus, which gives these bounds.
constexpr uint32_t kMinValue = 1u;
constexpr uint32_t kMaxValue = 2147483646u;
// The generator's span as the range down-scaling sees it: max - min.
constexpr int64_t kSpan = static_cast<int64_t>(kMaxValue) - static_cast<int64_t>(kMinValue);

// The flags are hints read without the lock. The contents are checked again under the mutex,
// because another thread may have emptied them in between.
struct Seams {
    std::mutex mutex;
    RandomCreator::EntropySource entropy;
    std::atomic<bool> hasEntropy{false};
    std::deque<int> scripted;
    std::atomic<bool> hasScripted{false};
};

Seams& seams() {
    // Allocated once and not destroyed, so a draw made while static objects are being torn down
    // still finds it.
    static Seams* s = new Seams();
    return *s;
}

// The system's entropy: the kernel's generator (getrandom; /dev/urandom kept open where getrandom is
// missing), or a device file named for it, read a block at a time. A draw takes the next unused value of
// the block, so one value still seeds one draw and no value serves twice. When the source cannot be read,
// that is logged once and the draws come from the clock.
constexpr size_t kPoolValues = 256; // 1 KiB a read
constexpr const char* kUrandom = "/dev/urandom";

struct EntropyPool {
    std::mutex mutex;
    std::string device;         // a device file to read instead of the kernel's generator; empty for none
    bool kernelMissing = false; // getrandom answered that it does not exist: /dev/urandom instead
    int fd = -1;                // the device file, kept open
    bool unavailable = false;
    uint32_t values[kPoolValues] = {};
    size_t next = kPoolValues; // the next unused value; kPoolValues when the block is used up

    void closeDevice() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void discardValues() {
        std::memset(values, 0, sizeof values);
        next = kPoolValues;
    }
};

EntropyPool& entropyPool();

#ifndef __EMSCRIPTEN__
// A child process must not draw the values its parent has still to draw: it starts with an empty block.
// The block's lock is held across the fork, so the child's copy is never left locked by another thread.
void lockPoolForFork() {
    entropyPool().mutex.lock();
}
void unlockPoolAfterFork() {
    entropyPool().mutex.unlock();
}
void emptyPoolInChild() {
    EntropyPool& pool = entropyPool();
    pool.discardValues();
    pool.mutex.unlock();
}
#endif

EntropyPool& entropyPool() {
    static EntropyPool* pool = [] {
        auto* p = new EntropyPool();
#ifndef __EMSCRIPTEN__
        ::pthread_atfork(lockPoolForFork, unlockPoolAfterFork, emptyPoolInChild);
#endif
        return p;
    }();
    return *pool;
}

// Fills `buffer` from the kernel's generator; false with errno set when it cannot.
bool readKernel(void* buffer, size_t length) {
    auto* at = static_cast<unsigned char*>(buffer);
#if defined(__EMSCRIPTEN__)
    // The browser's generator, at most 256 bytes a call.
    while (length > 0) {
        const size_t part = length < 256 ? length : 256;
        if (::getentropy(at, part) != 0) {
            return false;
        }
        at += part;
        length -= part;
    }
    return true;
#elif KOBAL_HAVE_GETRANDOM
    while (length > 0) {
        const ssize_t got = ::getrandom(at, length, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
#else
    (void)at;
    (void)length;
    errno = ENOSYS;
    return false;
#endif
}

// Fills `buffer` from the device file kept open in `pool` (opened on first use); false with a reason.
bool readDevice(EntropyPool& pool, const std::string& path, void* buffer, size_t length,
                const char*& failure) {
    if (pool.fd < 0) {
        failure = "cannot be opened";
        pool.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (pool.fd < 0) {
            return false;
        }
    }
    failure = "cannot be read";
    auto* at = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        const ssize_t got = ::read(pool.fd, at, length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = ENODATA; // a file that has come to its end
            }
            return false;
        }
        at += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// A new block of values for the pool; false (logged once) when no source can give one.
bool refillPool(EntropyPool& pool) {
    if (pool.device.empty() && !pool.kernelMissing) {
        if (readKernel(pool.values, sizeof pool.values)) {
            pool.next = 0;
            return true;
        }
        const int error = errno;
        if (error != ENOSYS) {
            pool.unavailable = true;
            ke::logAt(ke::LogLevel::Error, "game",
                      "the kernel's random generator cannot be read (%s): drawing from the clock from now on",
                      std::strerror(error));
            return false;
        }
        pool.kernelMissing = true; // an old kernel: its device file does the same
    }
    const std::string path = pool.device.empty() ? kUrandom : pool.device;
    const char* failure = "cannot be read";
    if (readDevice(pool, path, pool.values, sizeof pool.values, failure)) {
        pool.next = 0;
        return true;
    }
    const int error = errno;
    pool.closeDevice();
    pool.unavailable = true;
    ke::logAt(ke::LogLevel::Error, "game", "random device '%s' %s (%s): drawing from the clock from now on",
              path.c_str(), failure, std::strerror(error));
    return false;
}

// Without the system's entropy the game still has to draw: the clock, mixed so that draws within one
// microsecond differ.
uint32_t clockEntropy() {
    static std::atomic<uint32_t> counter{0};
    ke::WallTime t = ke::Clock::now();
    uint64_t mixed = static_cast<uint64_t>(t.seconds) * 1000003u + static_cast<uint64_t>(t.microseconds) +
                     0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
    // The xor-shifts carry high bits down into the low 32, the part that is returned.
    mixed ^= mixed >> 31;
    mixed *= 0xBF58476D1CE4E5B9ull;
    mixed ^= mixed >> 29;
    return static_cast<uint32_t>(mixed);
}

// Thread-local, so reading them needs no lock. The context is not owned: it must outlive the
// source's use on this thread.
thread_local RandomCreator::DrawSource t_drawSource = nullptr;
thread_local void* t_drawContext = nullptr;

} // namespace

RandomCreator* RandomCreator::getInstance() {
    static RandomCreator* instance = new RandomCreator();
    return instance;
}

uint32_t RandomCreator::seedState(uint32_t seed) {
    // A state of 0 would stay 0 under multiplication, hence the 1. Seeds 0, 2147483647 and
    // 4294967294 all leave remainder 0 and so give state 1.
    uint32_t state = seed % kModulus;
    return state == 0 ? 1u : state;
}

uint32_t RandomCreator::nextValue(uint32_t& state) {
    // The product needs 64 bits: a state near the modulus times 16807 is about 3.6 x 10^13. From
    // state 1 the values run 16807, 282475249 and so on.
    state = static_cast<uint32_t>((static_cast<uint64_t>(state) * kMultiplier) % kModulus);
    return state;
}

uint32_t RandomCreator::readEntropy() {
    Seams& s = seams();
    if (s.hasEntropy.load(std::memory_order_acquire)) {
        EntropySource replacement;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            replacement = s.entropy;
        }
        if (replacement) {
            return replacement();
        }
    }

    EntropyPool& pool = entropyPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.unavailable && (pool.next < kPoolValues || refillPool(pool))) {
        const uint32_t value = pool.values[pool.next];
        pool.values[pool.next] = 0; // a value drawn is not kept
        ++pool.next;
        return value;
    }
    return clockEntropy();
}

bool RandomCreator::takeScripted(int low, int high, int& out) {
    Seams& s = seams();
    if (!s.hasScripted.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.scripted.empty()) {
        return false;
    }
    // One entry is used up per draw, even when its value has to be wrapped.
    int value = s.scripted.front();
    s.scripted.pop_front();
    s.hasScripted.store(!s.scripted.empty(), std::memory_order_release);
    if (value < low || value > high) {
        int64_t size = static_cast<int64_t>(high) - low + 1;
        // The inner remainder can be negative, so size is added before the second one. For 1..6, a
        // scripted 12 becomes 6 and a scripted -1 becomes 5. The 64-bit type keeps the differences
        // from overflowing.
        int64_t wrapped = ((static_cast<int64_t>(value) - low) % size + size) % size + low;
        ke::logAt(ke::LogLevel::Warning, "game", "scripted random result %d is outside %d..%d, using %d",
                  value, low, high, static_cast<int>(wrapped));
        value = static_cast<int>(wrapped);
    }
    out = value;
    return true;
}

int RandomCreator::getRandomByRange(int n) {
    // Tested before the seams, so an empty range uses up no scripted result.
    if (n <= 0) {
        ke::logAt(ke::LogLevel::Warning, "game", "getRandomByRange(%d): the range is empty, returning 0", n);
        return 0;
    }
    if (t_drawSource) {
        // The source's answer is returned as it is; keeping it within the bounds is the source's
        // duty.
        return t_drawSource(t_drawContext, 0, n - 1);
    }
    int scripted = 0;
    if (takeScripted(0, n - 1, scripted)) {
        return scripted;
    }
    uint32_t state = seedState(readEntropy());
    uint32_t v = nextValue(state);
    // With entropy 1 and n = 10, v is 16807 and the result 7.
    return static_cast<int>(v % static_cast<uint32_t>(n));
}

int RandomCreator::getRandomByRange(int low, int high) {
    if (low > high) {
        ke::logAt(ke::LogLevel::Warning, "game", "getRandomByRange(%d, %d): the range is empty, returning %d",
                  low, high, low);
        return low;
    }
    if (t_drawSource) {
        return t_drawSource(t_drawContext, low, high);
    }
    int scripted = 0;
    if (takeScripted(low, high, scripted)) {
        return scripted;
    }
    uint32_t state = seedState(readEntropy());
    const int64_t k = static_cast<int64_t>(high) - low + 1;
    // Above kSpan the scale below would be 0, and with it the limit, so the rejection loop could
    // not end.
    if (k > kSpan) {
        // Wider than the generator can cover with one value (never asked by the game): combine two.
        uint64_t wide = (static_cast<uint64_t>(nextValue(state)) << 31) ^ nextValue(state);
        return static_cast<int>(low + static_cast<int64_t>(wide % static_cast<uint64_t>(k)));
    }
    // Each result owns scale consecutive values of r, and the leftover values at the top are drawn
    // again to keep the shares equal. For 1..6, scale is 357913940 and limit 2147483640, so r from
    // 2147483640 to 2147483645 is rejected. A retry steps the same state and reads no new entropy.
    const int64_t scale = kSpan / k;
    const int64_t limit = k * scale;
    int64_t r = 0;
    do {
        r = static_cast<int64_t>(nextValue(state)) - kMinValue;
    } while (r >= limit);
    return static_cast<int>(low + r / scale);
}

void RandomCreator::setEntropySource(EntropySource source) {
    Seams& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.entropy = std::move(source);
    // Derived from the function itself, so an empty one switches the seam off.
    s.hasEntropy.store(static_cast<bool>(s.entropy), std::memory_order_release);
}

void RandomCreator::setEntropyDevice(const std::string& path) {
    EntropyPool& pool = entropyPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.closeDevice();
    pool.discardValues();
    pool.device = path;
    pool.kernelMissing = false;
    pool.unavailable = false;
}

void RandomCreator::pushScriptedResults(const std::vector<int>& results) {
    Seams& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripted.insert(s.scripted.end(), results.begin(), results.end());
    // Taken from the queue, not simply set to true: pushing an empty list onto an empty queue
    // leaves the flag off.
    s.hasScripted.store(!s.scripted.empty(), std::memory_order_release);
}

void RandomCreator::clearScriptedResults() {
    Seams& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripted.clear();
    s.hasScripted.store(false, std::memory_order_release);
}

size_t RandomCreator::scriptedResultsLeft() {
    Seams& s = seams();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.scripted.size();
}

void RandomCreator::setThreadDrawSource(DrawSource source, void* context) {
    t_drawSource = source;
    // A removed source takes its context with it, so no stale pointer is kept.
    t_drawContext = source ? context : nullptr;
}
