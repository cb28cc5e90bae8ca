// action: the blends every timed action and the ActionManager's own loop share, so both land on the
// same values frame for frame.
#pragma once

#include <cstdint>

namespace ke::tween {

// Before the end (t < 1): the blends below without their end case.
inline float blend(float a, float b, float t) {
    return a + (b - a) * t;
}

inline float lerp(float a, float b, float t) {
    return t >= 1.f ? b : blend(a, b, t);
}

// Rounds half away from zero, as lround does, without the library call (fades run on every frame).
// Exact here: the value is a blend of two bytes, so taking off its whole part loses nothing.
inline long roundHalfAway(float v) {
    if (v < 0.f) {
        return -roundHalfAway(-v);
    }
    auto whole = static_cast<long>(v);
    return v - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

inline uint8_t blendByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(roundHalfAway(a + (static_cast<float>(b) - a) * t));
}

inline uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return t >= 1.f ? b : blendByte(a, b, t);
}

// Summed frame times carry float rounding (60 steps of 1/60 s make 0.99999...); treat that as arrived.
constexpr double kTimeEpsilon = 1e-6;

} // namespace ke::tween
