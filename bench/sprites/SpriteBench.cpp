// bench-sprites: the shared sprite sets, textures, layout and clocks.
#include "SpriteBench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace bench {

namespace {

// The Park-Miller generator: exact in doubles, so the Lua variant draws the very same numbers.
class Draws {
public:
    // A state of 0 would stay 0 forever, so a seed that reduces to 0 (0 itself, or 2147483647)
    // becomes 1.
    explicit Draws(uint32_t seed) : state_(seed % 2147483647u ? seed % 2147483647u : 1u) {}
    double next() {
        // The product needs 64 bits (it stays below 2^47). The modulus is prime, so the state
        // stays in 1..2147483646 and the result lies strictly between 0 and 1; seed 1 gives state
        // 48271 first.
        state_ = static_cast<uint32_t>((static_cast<uint64_t>(state_) * 48271u) % 2147483647u);
        return static_cast<double>(state_) / 2147483647.0;
    }

private:
    uint32_t state_;
};

// Motion advances by this constant and not by measured time, so a slow variant still draws the
// same pictures.
constexpr float kStep = 1.f / 60.f;

} // namespace

const char* workloadName(Workload w) {
    switch (w) {
    case Workload::Bounce:
        return "bounce";
    case Workload::Rotate:
        return "rotate";
    case Workload::Textures:
        return "textures";
    case Workload::Frame:
        return "frame";
    case Workload::Idle:
        return "idle";
    }
    return "?";
}

// Matches the exact, case-sensitive names of workloadName, so a new workload must join the list
// here too; `out` is left alone when nothing matches.
bool parseWorkload(const std::string& name, Workload& out) {
    for (Workload w :
         {Workload::Bounce, Workload::Rotate, Workload::Textures, Workload::Frame, Workload::Idle}) {
        if (name == workloadName(w)) {
            out = w;
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> makeSpriteTexture(int k) {
    // Warm orange, green, blue and pink discs.
    static const float hues[kTextureCount][3] = {
        {200, 120, 30}, {40, 190, 60}, {40, 110, 220}, {210, 60, 170}};
    // Wraps any k into the table, negatives included: -1 % 4 is -1, plus 4 is 3.
    const float* hue = hues[((k % kTextureCount) + kTextureCount) % kTextureCount];
    std::vector<uint8_t> px(static_cast<size_t>(kSpriteSize * kSpriteSize * 4));
    // 15.5, the point between pixels 15 and 16, so dx and dy run from -1 to 1 and the disc is
    // symmetric.
    const float c = (kSpriteSize - 1) / 2.f;
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            float dx = (x - c) / c;
            float dy = (y - c) / c;
            float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to d = 0.875, then a linear fade to 0 at d = 1; d = 0.9375 gives 0.5,
            // stored as 127.
            float alpha = std::clamp((1.f - d) * 8.f, 0.f, 1.f);
            // The highlight peaks up and left of the centre, at (-0.35, -0.35), and is gone 1.25
            // away from there.
            float light = std::clamp(1.f - std::hypot(dx + 0.35f, dy + 0.35f) * 0.8f, 0.f, 1.f);
            uint8_t* p = &px[static_cast<size_t>((y * kSpriteSize + x) * 4)];
            // The cap matters before the cast to a byte: the blue disc's 220 + 100 would be 320.
            p[0] = static_cast<uint8_t>(std::min(255.f, hue[0] + 55 * light));
            p[1] = static_cast<uint8_t>(std::min(255.f, hue[1] + 135 * light));
            p[2] = static_cast<uint8_t>(std::min(255.f, hue[2] + 100 * light));
            p[3] = static_cast<uint8_t>(255 * alpha);
        }
    }
    return px;
}

std::vector<uint8_t> makeBackground() {
    std::vector<uint8_t> px(static_cast<size_t>(kWindowWidth * kWindowHeight * 4));
    for (int y = 0; y < kWindowHeight; ++y) {
        // Dividing by height - 1 makes t exactly 1 on the last row, so the colour runs from (20,
        // 30, 90) to (80, 50, 50).
        float t = static_cast<float>(y) / (kWindowHeight - 1);
        for (int x = 0; x < kWindowWidth; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * kWindowWidth + x) * 4)];
            p[0] = static_cast<uint8_t>(20 + 60 * t);
            p[1] = static_cast<uint8_t>(30 + 20 * t);
            p[2] = static_cast<uint8_t>(90 - 40 * t);
            p[3] = 255;
        }
    }
    return px;
}

// Each sprite takes six draws in a fixed order, which is part of the shared sequence: reordering
// them, or skipping angle and phase when unused, would move every later sprite. Sprite i starts
// alike whatever the count. A negative count gives an empty set.
BouncingSprites::BouncingSprites(int count, uint32_t seed) {
    Draws draws(seed);
    auto n = static_cast<size_t>(std::max(0, count));
    x.resize(n);
    y.resize(n);
    vx.resize(n);
    vy.resize(n);
    angle.resize(n);
    scale.assign(n, 1.f);
    phase.resize(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(draws.next() * (kWindowWidth - kSpriteSize));
        y[i] = static_cast<float>(draws.next() * (kWindowHeight - kSpriteSize));
        vx[i] = static_cast<float>((draws.next() * 2.0 - 1.0) * 240.0);
        vy[i] = static_cast<float>((draws.next() * 2.0 - 1.0) * 240.0);
        angle[i] = static_cast<float>(draws.next() * 360.0);
        phase[i] = static_cast<float>(draws.next() * 6.283185307179586);
    }
}

void BouncingSprites::update(bool turn) {
    constexpr float maxX = kWindowWidth - kSpriteSize;
    constexpr float maxY = kWindowHeight - kSpriteSize;
    ++frame;
    const float wave = static_cast<float>(frame) * 0.05f;
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] += vx[i] * kStep;
        y[i] += vy[i] * kStep;
        if (x[i] < 0.f) {
            // Reflects instead of clamping, so no travel is lost: -1.5 becomes 1.5, and past the
            // right edge 769 becomes 767. One reflection is enough, as a step is at most 4 pixels.
            x[i] = -x[i];
            vx[i] = -vx[i];
        } else if (x[i] > maxX) {
            x[i] = 2.f * maxX - x[i];
            vx[i] = -vx[i];
        }
        if (y[i] < 0.f) {
            y[i] = -y[i];
            vy[i] = -vy[i];
        } else if (y[i] > maxY) {
            y[i] = 2.f * maxY - y[i];
            vy[i] = -vy[i];
        }
        if (turn) {
            angle[i] += 90.f * kStep;
            if (angle[i] >= 360.f) {
                angle[i] -= 360.f;
            }
            // Swings between 0.5 and 1, one cycle in about 126 frames, each sprite offset by its
            // own phase.
            scale[i] = 0.75f + 0.25f * std::sin(phase[i] + wave);
        }
    }
}

Particles::Particles(uint32_t seed) {
    Draws draws(seed);
    auto n = static_cast<size_t>(kCount);
    x.assign(n, 400.f);
    y.assign(n, 560.f);
    vx.resize(n);
    vy.resize(n);
    life.resize(n);
    age.resize(n);
    for (size_t i = 0; i < n; ++i) {
        vx[i] = static_cast<float>((draws.next() * 2.0 - 1.0) * 60.0);
        vy[i] = static_cast<float>(-(120.0 + draws.next() * 120.0));
        life[i] = static_cast<float>(1.0 + draws.next() * 2.0);
        // A random age within the life, with the position moved on to match, so the fountain is
        // already in full flow at the first frame.
        age[i] = static_cast<float>(draws.next()) * life[i];
        x[i] += vx[i] * age[i];
        y[i] += vy[i] * age[i];
    }
}

void Particles::update() {
    for (size_t i = 0; i < x.size(); ++i) {
        age[i] += kStep;
        // Rebirth keeps velocity and life, so a particle repeats its path and no numbers are drawn
        // while frames are timed. Resetting here also keeps age below life, and so alpha above 0.
        if (age[i] >= life[i]) {
            age[i] = 0.f;
            x[i] = 400.f;
            y[i] = 560.f;
        }
        x[i] += vx[i] * kStep;
        y[i] += vy[i] * kStep;
    }
}

std::string FrameLayout::labelText(int i) {
    return "Line " + std::to_string(i + 1) + ": " + std::to_string((i + 1) * 12345) + " coins";
}

// The offset wraps at 380, so x runs from 440 to just under 820. Both ends put a 32-pixel sprite
// wholly outside the clip (500 to 760), which hides the jump. Sprite 11 at frame 0: 407 wraps to
// 27, x = 467.
float FrameLayout::clippedX(int j, int frame) {
    float span = kClipW + 120.f;
    float offset =
        std::fmod(static_cast<float>(j) * 37.f + static_cast<float>(frame) * kScrollPerFrame, span);
    return kClipX - 60.f + offset;
}

const char* labelFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

namespace {
double toMs(const timespec& ts) {
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
} // namespace

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return toMs(ts);
}

// Reads the calling thread's clock, so it has to be called on the thread that draws.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return toMs(ts);
}

double wallMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return toMs(ts);
}

void reportFirstFrame() {
    std::printf("FIRST\n");
    // Stdout is a pipe under the harness and so block-buffered; without the flush the line would
    // arrive late and spoil the start-up time.
    std::fflush(stdout);
}

} // namespace bench
