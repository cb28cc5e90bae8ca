// The mix's last stage: the makeup gain after the mixer's headroom, the ceiling below full scale, and the
// gain's recovery.
#include "audio/MixLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr float kMakeup = 4.f;
constexpr float kCeiling = 0.891f;

// A stereo sine of `seconds` at `level` of full scale, as the mixer hands it over: already at a quarter.
std::vector<int16_t> mixedSine(float level, double seconds, double hz = 440.0) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<int16_t> out(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double v =
            level / kMakeup * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(f) / kRate);
        out[2 * f] = out[2 * f + 1] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

int peakOf(const std::vector<int16_t>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    return peak;
}

TEST(MixLimiterTest, UnderTheCeilingTheMixComesOutAtItsSoundsOwnLevelToTheSample) {
    for (float level : {0.05f, 0.3f, 0.69f, 0.88f}) {
        SCOPED_TRACE(level);
        std::vector<int16_t> in = mixedSine(level, 0.5);
        std::vector<int16_t> out = in;
        ke::MixLimiter limiter(kMakeup, kCeiling, kRate);
        limiter.process(out.data(), out.size() / 2, 2);
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(out[i], in[i] * 4) << i;
        }
        EXPECT_EQ(limiter.limitedFrames(), 0u);
    }
}

// Sums the mixer could hold only thanks to its headroom (up to four full-scale sounds) come out under the
// ceiling, never at full scale, and ordinary levels come back once the loud moment has passed.
TEST(MixLimiterTest, LoudMomentsAreHeldUnderTheCeilingAndTheGainComesBack) {
    for (float level : {0.95f, 1.4f, 2.0f, 3.9f}) {
        SCOPED_TRACE(level);
        std::vector<int16_t> s = mixedSine(level, 0.2);
        const std::vector<int16_t> after = mixedSine(0.5f, 1.5, 330.0);
        s.insert(s.end(), after.begin(), after.end());
        const std::vector<int16_t> in = s;
        ke::MixLimiter limiter(kMakeup, kCeiling, kRate);
        limiter.process(s.data(), s.size() / 2, 2);
        EXPECT_LE(peakOf(s), static_cast<int>(kCeiling * 32767.f) + 1);
        EXPECT_LT(peakOf(s), 32767);
        EXPECT_GT(peakOf(s, 0, static_cast<std::size_t>(0.2 * kRate) * 2), 28000) << "held, not squashed";
        // A second into the quiet part (ten release times) it is its own level again.
        const std::size_t settled = static_cast<std::size_t>(1.2 * kRate) * 2;
        for (std::size_t i = settled; i < s.size(); ++i) {
            ASSERT_EQ(s[i], in[i] * 4) << i;
        }
        EXPECT_GT(limiter.limitedFrames(), 0u);
        EXPECT_FLOAT_EQ(limiter.gain(), 1.f);
    }
}

TEST(MixLimiterTest, TheGainCarriesOverFromOneBufferToTheNext) {
    std::vector<int16_t> s = mixedSine(2.0f, 0.1);
    const std::vector<int16_t> quiet = mixedSine(0.6f, 0.01);
    s.insert(s.end(), quiet.begin(), quiet.end());
    ke::MixLimiter limiter(kMakeup, kCeiling, kRate);
    const std::size_t half = mixedSine(2.0f, 0.1).size() / 2; // the loud part as one buffer
    limiter.process(s.data(), half, 2);
    EXPECT_LT(limiter.gain(), 0.6f);
    limiter.process(s.data() + half * 2, (s.size() / 2) - half, 2);
    // The quiet buffer right after is still turned down: the gain recovers over time, not per buffer.
    EXPECT_LT(peakOf(s, half * 2), static_cast<int>(0.6f * 32767.f * 0.8f));
    limiter.process(nullptr, 10, 2); // nothing to do
    limiter.process(s.data(), 0, 2);
}

} // namespace
