// RandomCreator: the generator's steps against hand-computed values, the ranges, and the seams.
#include "RandomCreator.h"

#include "base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixes where random draws get their numbers and compares the results with exact values. A draw is
// answered by the calling thread's own source if one is set, else by the next scripted result,
// else by a new generator seeded with one reading of entropy. Some tests replace the entropy
// reading by a list, others swap the device behind it and watch descriptors and log lines. These
// settings are static and outlive a test, so TearDown clears all four.
class RandomCreatorTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The installed lambda captures the fixture, so it has to go before the fixture does.
        RandomCreator::setEntropySource(nullptr);
        RandomCreator::setEntropyDevice("");
        RandomCreator::clearScriptedResults();
        RandomCreator::setThreadDrawSource(nullptr, nullptr);
    }

    // Every draw reads the entropy source once: hand it out from a list and count the reads.
    void feedEntropy(std::vector<uint32_t> values) {
        entropy_ = std::move(values);
        reads_ = 0;
        // at() throws once the list is used up, so a draw that reads more often than expected
        // fails loudly instead of using stray memory.
        RandomCreator::setEntropySource([this] { return entropy_.at(reads_++); });
    }

    RandomCreator* random() { return RandomCreator::getInstance(); }

    std::vector<uint32_t> entropy_;
    size_t reads_ = 0;
};

// A step is state * 16807 mod 2^31 - 1. A state of 0 would stay 0 for ever, hence the replacement
// by 1. For the last seed, 3141592653 - 2147483647 = 994109006.
TEST_F(RandomCreatorTest, GeneratorStepsMatchTheMinimalStandardGenerator) {
    struct Case {
        uint32_t seed;
        uint32_t state;
        uint32_t first;
    };
    const Case cases[] = {
        {0u, 1u, 16807u},          // a zero seed becomes 1
        {1u, 1u, 16807u},          //
        {2u, 2u, 33614u},          //
        {2147483647u, 1u, 16807u}, // the modulus itself reduces to 0, then 1
        {2147483648u, 1u, 16807u}, //
        {4294967295u, 1u, 16807u}, // 2^32 - 1 = 2 (2^31 - 1) + 1
        {123456789u, 123456789u, 469049721u},
        {3141592653u, 994109006u, 567290182u},
    };
    for (const Case& c : cases) {
        uint32_t state = RandomCreator::seedState(c.seed);
        EXPECT_EQ(state, c.state) << "seed " << c.seed;
        // The state is passed by reference and moves on to the value returned, which the next line
        // checks; a second step would continue from there.
        EXPECT_EQ(RandomCreator::nextValue(state), c.first) << "seed " << c.seed;
        EXPECT_EQ(state, c.first);
    }
}

// The number read is a seed and not the result: it goes through one generator step, then the
// remainder is taken. Seed 1 gives 16807 and 16807 mod 10 = 7; seed 123456789 gives 469049721 and
// mod 9 that is 6.
TEST_F(RandomCreatorTest, RemainderFormUsesOneFreshValuePerDraw) {
    // First values: seed 1 -> 16807, 2 -> 33614, 123456789 -> 469049721, 3141592653 -> 567290182.
    feedEntropy({1u, 2u, 123456789u, 3141592653u, 1u, 2u});
    EXPECT_EQ(random()->getRandomByRange(10), 7);
    EXPECT_EQ(random()->getRandomByRange(10), 4);
    EXPECT_EQ(random()->getRandomByRange(9), 6);
    EXPECT_EQ(random()->getRandomByRange(17), 12);
    EXPECT_EQ(random()->getRandomByRange(2), 1);
    EXPECT_EQ(random()->getRandomByRange(2), 0);
    EXPECT_EQ(reads_, 6u) << "one entropy read per draw";
}

// The scale is 2147483645 divided by the number of values, and the result is low + (v - 1) /
// scale. For 97..122 the scale is 2147483645 / 26 = 82595524, so seed 123456789 gives 469049720 /
// 82595524 = 5 and thus 102. A v - 1 of 26 * scale or more would give 123, above the range, and is
// therefore thrown away.
TEST_F(RandomCreatorTest, RangeFormScalesDownAndRejectsTheTail) {
    struct Case {
        uint32_t seed;
        int low;
        int high;
        int expected;
    };
    const Case cases[] = {
        {1u, 97, 122, 97}, // 16807 - 1 below one scale step
        {123456789u, 97, 122, 102},
        {3141592653u, 97, 122, 103},
        {123456789u, 0, 9, 2},
        {3141592653u, -5, 5, -3},
        // First value 2147483625: v - 1 equals the limit 26 * 82595524, so it is rejected and the
        // second value (2147483625 * 16807 mod 2^31 - 1) decides.
        {1243360705u, 97, 122, 122},
        // First value 2147483646 (the largest): for a range of one, scale = limit = 2147483645 and
        // v - 1 = 2147483645 is rejected too; the next value gives 0.
        {739806647u, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One value only: if a rejection went back to the entropy source, the second read would
        // throw.
        feedEntropy({c.seed});
        EXPECT_EQ(random()->getRandomByRange(c.low, c.high), c.expected)
            << "seed " << c.seed << " range " << c.low << ".." << c.high;
        EXPECT_EQ(reads_, 1u) << "a rejected value draws again from the same generator";
    }
}

TEST_F(RandomCreatorTest, SystemEntropyDrawsCoverTheirRanges) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // Ranges with a single value have one possible answer whatever the entropy is, so they can
        // be checked exactly even here.
        EXPECT_EQ(random()->getRandomByRange(1), 0);
        EXPECT_EQ(random()->getRandomByRange(5, 5), 5);
        int v = random()->getRandomByRange(97, 122);
        ASSERT_GE(v, 97);
        ASSERT_LE(v, 122);
        seen.insert(v);
        int w = random()->getRandomByRange(10);
        ASSERT_GE(w, 0);
        ASSERT_LT(w, 10);
    }
    // Missing one of 26 values in 2000 draws has a chance of about e^-78.
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_TRUE(seen.count(97));
    EXPECT_TRUE(seen.count(122));
}

// Open descriptors of this process that lead to `target`.
int openDescriptorsTo(const std::string& target) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == target) {
            ++n;
        }
    }
    return n;
}

TEST_F(RandomCreatorTest, TheDeviceIsOpenedOnceAndKeptOpenForEveryDraw) {
    RandomCreator::setEntropyDevice("/dev/urandom");
    // Counted after the device is named but before the first draw. The expected one more
    // afterwards shows that naming it does not open it, and a baseline allows for descriptors held
    // elsewhere.
    const int before = openDescriptorsTo("/dev/urandom");
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        seen.insert(random()->getRandomByRange(0, 1 << 30));
        EXPECT_EQ(openDescriptorsTo("/dev/urandom"), before + 1) << "after draw " << i;
    }
    // Fresh entropy for each draw: 200 draws from 2^30 values all differ but with a chance of about 2e-5.
    EXPECT_GE(seen.size(), 199u);

    RandomCreator::setEntropyDevice(""); // back to the default device: the old one is closed
    random()->getRandomByRange(10);
    EXPECT_EQ(openDescriptorsTo("/dev/urandom"), before);
}

// The read position of this process's one open descriptor of `target`; -1 when there is none.
long long readPositionOf(const std::string& target) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) != target) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        long long position = -1;
        while (info >> key) {
            if (key == "pos:") {
                info >> position;
                return position;
            }
        }
    }
    return -1;
}

// The source is read a block of 256 values at a time, and each draw seeds its generator with the next
// value of the block, in order: one value a draw, as before, without a read of its own. A file of known
// words stands in for the device to show it.
TEST_F(RandomCreatorTest, TheSourceIsReadABlockAtATimeAndEachDrawTakesTheNextValue) {
    const std::string path =
        std::filesystem::temp_directory_path() / ("kobal-entropy-" + std::to_string(::getpid()));
    std::vector<uint32_t> words(600);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint32_t>(1000003u * (i + 1));
    }
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(words.data()),
                  static_cast<std::streamsize>(words.size() * 4));
    }
    RandomCreator::setEntropyDevice(path);
    for (size_t i = 0; i < 300; ++i) {
        uint32_t state = RandomCreator::seedState(words[i]);
        const int expected = static_cast<int>(RandomCreator::nextValue(state) % 1000u);
        ASSERT_EQ(random()->getRandomByRange(1000), expected) << "draw " << i;
        if (i == 0 || i == 255) {
            EXPECT_EQ(readPositionOf(path), 1024) << "after draw " << i;
        }
        if (i == 256) {
            EXPECT_EQ(readPositionOf(path), 2048) << "after draw " << i;
        }
    }
    RandomCreator::setEntropyDevice("");
    std::filesystem::remove(path);
}

// The kernel's generator needs no device of its own, and its draws spread over their range.
TEST_F(RandomCreatorTest, TheKernelsGeneratorNeedsNoDevice) {
    const int before = openDescriptorsTo("/dev/urandom") + openDescriptorsTo("/dev/random");
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(random()->getRandomByRange(0, 9));
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(openDescriptorsTo("/dev/urandom") + openDescriptorsTo("/dev/random"), before);
}

// A child process starts with none of its parent's values: the two draw different numbers.
TEST_F(RandomCreatorTest, AForkedChildDrawsOtherValuesThanItsParent) {
    random()->getRandomByRange(10); // the block is filled before the fork
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    constexpr int kDraws = 8;
    if (child == 0) {
        int values[kDraws];
        for (int& v : values) {
            v = RandomCreator::getInstance()->getRandomByRange(0, 1 << 30);
        }
        const bool written =
            ::write(pipeEnds[1], values, sizeof values) == static_cast<ssize_t>(sizeof values);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::vector<int> parent;
    for (int i = 0; i < kDraws; ++i) {
        parent.push_back(random()->getRandomByRange(0, 1 << 30));
    }
    std::vector<int> fromChild(kDraws);
    ASSERT_EQ(::read(pipeEnds[0], fromChild.data(), sizeof(int) * kDraws),
              static_cast<ssize_t>(sizeof(int) * kDraws));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(parent, fromChild);
}

TEST_F(RandomCreatorTest, ADeviceThatCannotBeOpenedIsLoggedOnceAndDrawsGoOn) {
    ke::LogCapture log;
    RandomCreator::setEntropyDevice("/no/such/device");
    std::set<int> seen;
    // 600 draws in all but one pair of messages: the failed opening must be remembered and not
    // reported again at the next draw.
    for (int i = 0; i < 300; ++i) {
        int v = random()->getRandomByRange(97, 122);
        ASSERT_GE(v, 97);
        ASSERT_LE(v, 122);
        seen.insert(v);
        int w = random()->getRandomByRange(10);
        ASSERT_GE(w, 0);
        ASSERT_LT(w, 10);
    }
    EXPECT_EQ(log.count("random device '/no/such/device' cannot be opened"), 1) << log.dump();
    EXPECT_EQ(log.count("drawing from the clock"), 1) << log.dump();
    // A looser bound than the full 26 of the system entropy test, since the clock gives no such
    // promise of an even spread.
    EXPECT_GT(seen.size(), 20u) << "the clock's draws still spread over the range";

    // A device that opens is used again, and logs nothing.
    log.clear();
    RandomCreator::setEntropyDevice("");
    for (int i = 0; i < 50; ++i) {
        random()->getRandomByRange(10);
    }
    EXPECT_EQ(log.count("random device"), 0) << log.dump();
}

// The remainder form answers 0 and the range form answers its low end. Without this branch a range
// of 0 would mean a division by zero.
TEST_F(RandomCreatorTest, EmptyRangesAreLoggedAndAnswered) {
    ke::LogCapture log;
    EXPECT_EQ(random()->getRandomByRange(0), 0);
    EXPECT_EQ(random()->getRandomByRange(-3), 0);
    EXPECT_EQ(random()->getRandomByRange(7, 3), 7);
    EXPECT_EQ(log.count("the range is empty"), 3) << log.dump();
}

TEST_F(RandomCreatorTest, ScriptedResultsComeFirstInOrderThenEntropyAgain) {
    feedEntropy({2u});
    // Both forms of draw take from one shared queue, and a second push appends to it instead of
    // replacing the first.
    RandomCreator::pushScriptedResults({3, 0});
    RandomCreator::pushScriptedResults({120});
    EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 3u);
    EXPECT_EQ(random()->getRandomByRange(10), 3);
    EXPECT_EQ(random()->getRandomByRange(2), 0);
    EXPECT_EQ(random()->getRandomByRange(97, 122), 120);
    EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u);
    // A scripted answer must not use up entropy, or the numbers after the script would depend on
    // its length.
    EXPECT_EQ(reads_, 0u);
    EXPECT_EQ(random()->getRandomByRange(10), 4); // seed 2 -> 33614
    EXPECT_EQ(reads_, 1u);
}

// The wrap keeps the distance from the low end modulo the number of values and never goes
// negative: 12 becomes 2 of 10, -1 becomes 8 of 9, and 95 lies 2 below 97, so it becomes 97 + 24 =
// 121.
TEST_F(RandomCreatorTest, ScriptedResultOutsideTheRangeIsWrappedAndLogged) {
    ke::LogCapture log;
    RandomCreator::pushScriptedResults({12, -1, 95});
    EXPECT_EQ(random()->getRandomByRange(10), 2);
    EXPECT_EQ(random()->getRandomByRange(9), 8);
    EXPECT_EQ(random()->getRandomByRange(97, 122), 121);
    EXPECT_EQ(log.count("is outside"), 3) << log.dump();
}

// A plain function has no captures, so its record of the questions comes in through the context
// pointer. It answers with the top of the range, which tells it apart from the scripted 1.
int fixedDraw(void* context, int low, int high) {
    auto* asked = static_cast<std::vector<std::pair<int, int>>*>(context);
    asked->emplace_back(low, high);
    return high;
}

TEST_F(RandomCreatorTest, ThreadDrawSourceAnswersOnlyItsOwnThreadAndComesBeforeTheScript) {
    std::vector<std::pair<int, int>> asked;
    RandomCreator::setThreadDrawSource(&fixedDraw, &asked);
    RandomCreator::pushScriptedResults({1});
    EXPECT_EQ(random()->getRandomByRange(10), 9);
    EXPECT_EQ(random()->getRandomByRange(-2, 4), 4);
    ASSERT_EQ(asked.size(), 2u);
    // The remainder form reaches the source already turned into bounds: 10 is asked as 0..9, both
    // ends included.
    EXPECT_EQ(asked[0], std::make_pair(0, 9));
    EXPECT_EQ(asked[1], std::make_pair(-2, 4));

    int other = -1;
    std::thread t([&] { other = RandomCreator::getInstance()->getRandomByRange(10); });
    // Joined before `other` is read, so the two threads never touch it at once. The scripted 1 was
    // still there because the two draws above did not take it.
    t.join();
    EXPECT_EQ(other, 1) << "the other thread takes the scripted result";
    EXPECT_EQ(asked.size(), 2u);

    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    // With the thread's source gone and the script used up, the draw falls through to entropy:
    // seed 1 gives 16807, and the remainder by 10 is 7.
    feedEntropy({1u});
    EXPECT_EQ(random()->getRandomByRange(10), 7);
}

} // namespace
