// bench-sprites: the shared sprite set, texture and clocks.
#include "SpriteBench.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace bench {

std::vector<uint8_t> makeSpriteTexture() {
    std::vector<uint8_t> px(static_cast<size_t>(kSpriteSize * kSpriteSize * 4));
    const float c = (kSpriteSize - 1) / 2.f;
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            float dx = (x - c) / c;
            float dy = (y - c) / c;
            float d = std::sqrt(dx * dx + dy * dy);
            float alpha = std::clamp((1.f - d) * 8.f, 0.f, 1.f);
            float light = std::clamp(1.f - std::hypot(dx + 0.35f, dy + 0.35f) * 0.8f, 0.f, 1.f);
            uint8_t* p = &px[static_cast<size_t>((y * kSpriteSize + x) * 4)];
            p[0] = static_cast<uint8_t>(200 + 55 * light);
            p[1] = static_cast<uint8_t>(120 + 135 * light);
            p[2] = static_cast<uint8_t>(30 + 100 * light);
            p[3] = static_cast<uint8_t>(255 * alpha);
        }
    }
    return px;
}

BouncingSprites::BouncingSprites(int count) {
    std::mt19937 rng(20261223u); // same start for every variant
    std::uniform_real_distribution<float> px(0.f, kWindowWidth - kSpriteSize);
    std::uniform_real_distribution<float> py(0.f, kWindowHeight - kSpriteSize);
    std::uniform_real_distribution<float> v(-240.f, 240.f);
    x.resize(static_cast<size_t>(count));
    y.resize(x.size());
    vx.resize(x.size());
    vy.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = px(rng);
        y[i] = py(rng);
        vx[i] = v(rng);
        vy[i] = v(rng);
    }
}

void BouncingSprites::update() {
    constexpr float dt = 1.f / 60.f;
    constexpr float maxX = kWindowWidth - kSpriteSize;
    constexpr float maxY = kWindowHeight - kSpriteSize;
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] += vx[i] * dt;
        y[i] += vy[i] * dt;
        if (x[i] < 0.f) {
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
    }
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

} // namespace bench
