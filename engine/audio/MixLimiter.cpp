/*
 * Scales 16-bit frames by the makeup gain times a varying gain, the same for every channel of a
 * frame, so limiting does not shift the balance between them. For each frame the gain first
 * recovers a little and is then lowered if the frame's peak would still pass the ceiling. The gain
 * and the totals carry over between calls.
 */
#include "audio/MixLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ke {

MixLimiter::MixLimiter(float makeupGain, float ceiling, int sampleRate, float releaseSeconds)
    : makeup_(makeupGain), ceiling_(std::clamp(ceiling, 0.f, 1.f) * 32767.f) {
    const double frames = std::max(1.0, static_cast<double>(releaseSeconds) * std::max(1, sampleRate));
    recovery_ = 1.0 - std::exp(-1.0 / frames);
}

void MixLimiter::process(int16_t* samples, std::size_t frames, int channels) {
    if (!samples || channels <= 0) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * n;
        int peak = 0;
        for (std::size_t c = 0; c < n; ++c) {
            peak = std::max(peak, std::abs(static_cast<int>(frame[c])));
        }
        gain_ += (1.0 - gain_) * recovery_;
        if (gain_ > 0.9999) {
            gain_ = 1.0; // back: the mix is its sounds' own level again, to the sample
        }
        const double loudest = static_cast<double>(peak) * makeup_;
        // Checked after the recovery step, so this frame's peak has the last word. With makeup 4,
        // ceiling_ 16000 and peak 8000, loudest is 32000 and the gain drops to 0.5.
        if (loudest * gain_ > ceiling_) {
            gain_ = ceiling_ / loudest;
        }
        if (gain_ < 1.0) {
            ++limitedFrames_;
        }
        const float g = static_cast<float>(makeup_ * gain_);
        for (std::size_t c = 0; c < n; ++c) {
            const double own = static_cast<double>(frame[c]) * makeup_ / 32768.0;
            const float v = std::round(static_cast<float>(frame[c]) * g);
            frame[c] = static_cast<int16_t>(std::clamp(v, -ceiling_, ceiling_));
            const double out = static_cast<double>(frame[c]) / 32768.0;
            inputEnergy_ += own * own;
            outputEnergy_ += out * out;
        }
    }
}

} // namespace ke
