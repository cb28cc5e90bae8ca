/*
 * Answers each draw from the first stage that can: the range check, the calling thread's draw
 * source, the scripted queue, and last an entropy value that seeds a generator living in a local
 * variable. The queue and the replaced entropy source share one mutex, with atomic flags beside
 * them so that a draw with neither set skips that lock. The entropy device has a mutex of its own,
 * held while it is opened and read.
 */
#include "RandomCreator.h"

#include "base/Log.h"
#include "platform/Clock.h"

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <string>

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

// The system's random device, opened on the first draw and kept open; every draw reads one fresh value
// from it. When it cannot be opened or read, that is logged once and the draws come from the clock.
struct EntropyDevice {
    std::mutex mutex;
    std::string token = "default";
    std::unique_ptr<std::random_device> device;
    // Stays set until setEntropyDevice clears it, so a failed device is neither retried nor logged
    // on every draw.
    bool unavailable = false;
};

EntropyDevice& entropyDevice() {
    static EntropyDevice* d = new EntropyDevice();
    return *d;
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
            // Copied out so that the replacement runs without the lock; it could otherwise
            // deadlock by calling one of the functions that take this mutex.
            std::lock_guard<std::mutex> lock(s.mutex);
            replacement = s.entropy;
        }
        // Empty if another thread removed the source after the flag was read; the draw then goes
        // on to the device.
        if (replacement) {
            return replacement();
        }
    }

    EntropyDevice& d = entropyDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.unavailable) {
        const char* failure = "cannot be opened";
        try {
            if (!d.device) {
                // The library's own default device where the token asks for it: some standard libraries
                // know no token at all, not even "default".
                d.device = d.token == "default" ? std::make_unique<std::random_device>()
                                                : std::make_unique<std::random_device>(d.token);
            }
            // Past this point the device is open, so a failure caught below is logged as a read
            // error.
            failure = "cannot be read";
            return static_cast<uint32_t>((*d.device)());
        } catch (const std::exception& e) {
            d.device.reset();
            d.unavailable = true;
            ke::logAt(ke::LogLevel::Error, "game",
                      "random device '%s' %s (%s): drawing from the clock from now on", d.token.c_str(),
                      failure, e.what());
        }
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

void RandomCreator::setEntropyDevice(const std::string& token) {
    EntropyDevice& d = entropyDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.token = token.empty() ? "default" : token;
    d.device.reset();
    // Gives the device another try, even when the token is the same as before.
    d.unavailable = false;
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
