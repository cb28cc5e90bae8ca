// audio: the mix's last stage. The mixer sums every sound at a fraction of its level (the headroom), so a
// loud moment, several sounds at once over the music, does not overflow its 16-bit sum; this stage brings
// the level back (the makeup gain) and holds every sample under a ceiling below full scale. A frame that
// would pass the ceiling lowers the gain at once, just enough; the gain then recovers towards 1 over the
// release time. While the mix stays under the ceiling it comes out exactly as loud as the sounds are.
//
// Interleaved signed 16-bit frames; one instance per stream (it keeps the gain between calls), on the
// audio thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ke {

class MixLimiter {
public:
    // `ceiling` as a fraction of full scale (0 .. 1), `releaseSeconds` the time the gain takes to come back
    // most of the way (63 %) to 1.
    MixLimiter(float makeupGain, float ceiling, int sampleRate, float releaseSeconds = 0.1f);

    void process(int16_t* samples, std::size_t frames, int channels);

    float gain() const { return static_cast<float>(gain_); }
    // Frames that went out with the gain below 1, since the start.
    std::uint64_t limitedFrames() const { return limitedFrames_; }
    // The energy (sum of squared samples, in full-scale units) of the mix at its sounds' own level, and of
    // what went out, since the start: their ratio over a stretch is how much quieter the stage made it.
    double inputEnergy() const { return inputEnergy_; }
    double outputEnergy() const { return outputEnergy_; }

private:
    float makeup_;
    float ceiling_; // in sample units
    double
        recovery_; // share of the way back to 1 the gain recovers per frame (too small for a float's steps)
    double gain_ = 1.0;
    std::uint64_t limitedFrames_ = 0;
    double inputEnergy_ = 0.0;
    double outputEnergy_ = 0.0;
};

} // namespace ke
