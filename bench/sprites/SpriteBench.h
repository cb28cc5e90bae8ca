// bench-sprites: what every variant of the bouncing-sprites benchmark shares.
//
// Every variant opens a window of the same size, uploads the same 32x32 RGBA texture, and each frame moves
// the same N sprites with the same fixed step (bouncing off the window's edges), draws them alpha-blended,
// and presents. The harness measures process CPU time (every thread, so a software GL's rasteriser threads
// count too), the drawing thread's own CPU time and wall time over the measured frames, after a warm-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kSpriteSize = 32;

struct BenchConfig {
    int sprites = 1000;
    int warmupFrames = 30;
    int frames = 300;
    bool smooth = false; // texture filtering for every variant: nearest (the peers' default) or linear
};

struct FrameStats {
    double cpuMsPerFrame = 0;
    double wallMsPerFrame = 0;
    double mainThreadCpuMsPerFrame = 0; // the drawing thread alone (submission, GL driver front end)
    int frames = 0;
    std::string renderer; // what the variant ran on, e.g. "opengl / llvmpipe"
};

// The sprite texture: a glossy disc with soft edges (so blending matters), rows top-down, RGBA bytes.
std::vector<uint8_t> makeSpriteTexture();

// Positions (top-left corners, pixels, y down) and velocities (pixels per second).
struct BouncingSprites {
    std::vector<float> x, y, vx, vy;

    explicit BouncingSprites(int count);
    // One fixed step of 1/60 s; identical work for every variant.
    void update();
    int size() const { return static_cast<int>(x.size()); }
};

// Process-wide CPU time and monotonic wall time, in milliseconds.
double processCpuMs();
double threadCpuMs();
double wallMs();

// Runs the frame loop: warm-up frames, then measured frames. `frame` moves, draws and presents once.
template <typename Frame> FrameStats measureFrames(const BenchConfig& config, Frame&& frame) {
    for (int i = 0; i < config.warmupFrames; ++i) {
        frame();
    }
    double cpu0 = processCpuMs();
    double thread0 = threadCpuMs();
    double wall0 = wallMs();
    for (int i = 0; i < config.frames; ++i) {
        frame();
    }
    FrameStats stats;
    stats.frames = config.frames;
    stats.cpuMsPerFrame = (processCpuMs() - cpu0) / config.frames;
    stats.wallMsPerFrame = (wallMs() - wall0) / config.frames;
    stats.mainThreadCpuMsPerFrame = (threadCpuMs() - thread0) / config.frames;
    return stats;
}

// The variants. Each returns false (after printing why to stderr) when it cannot run here.
bool runSdlRenderer(const BenchConfig& config, FrameStats& out);
// SFML drawing quads (its usual sprite batch), or the same sprites as a list of triangles, 6 vertices each.
bool runSfml(const BenchConfig& config, FrameStats& out, bool triangles);
// Our engine. `esContext`: in the game's own window (SdlGLView: GL ES 2 with depth and stencil buffers, which
// clipping needs); otherwise in a desktop GL 2.1 context with a colour buffer only, like SFML's.
bool runOurs(const BenchConfig& config, FrameStats& out, bool esContext);

} // namespace bench
