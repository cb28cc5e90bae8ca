// bench-sprites: what every variant of the sprite benchmark shares.
//
// Every variant opens an 800 x 600 window, uploads the same 32 x 32 RGBA textures, and each frame advances
// the same N sprites by the same fixed step, draws them alpha-blended in the same order over a cleared
// background, and presents. The workloads:
//   bounce    the sprites move, bouncing off the window's edges;
//   rotate    the same, and each sprite is rotated and scaled anew every frame;
//   textures  the same moves, the sprites drawn in turn from 4 textures (sprite i from texture i % 4), so a
//             renderer switches texture between every two sprites;
//   frame     a game-like frame: a full-screen background, 200 moving sprites, 20 text labels, a clipped
//             region (a rectangle of 40 sprites scrolling under a clip) and 300 additive particles.
// The child measures process CPU time (every thread, so a software GL's rasteriser threads count too),
// the drawing thread's own CPU time and wall time over the measured frames, after a warm-up. The same
// start positions come from one small generator that the Lua variant repeats exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kSpriteSize = 32;
constexpr int kTextureCount = 4; // the textures workload

enum class Workload { Bounce, Rotate, Textures, Frame, Idle };
const char* workloadName(Workload w);
bool parseWorkload(const std::string& name, Workload& out);

struct BenchConfig {
    Workload workload = Workload::Bounce;
    int sprites = 1000;
    int warmupFrames = 20;
    int frames = 200;
    bool smooth = false; // texture filtering for every variant: nearest (the peers' default) or linear
    // Ours: each disc drawn as its octagon however little that saves (otherwise as the atlas tool decides for
    // the game's pictures: the disc saves too few pixels, so it is drawn as its rectangle).
    bool forceOutlines = false;
};

struct FrameStats {
    double cpuMsPerFrame = 0;
    double wallMsPerFrame = 0;
    double threadCpuMsPerFrame = 0; // the drawing thread alone (submission, GL driver front end)
    double drawCalls = -1;          // per frame, where the library tells; -1 where it does not
    int frames = 0;
    std::string renderer; // what the variant ran on, e.g. "opengl / llvmpipe"
};

// Sprite texture k (0 to kTextureCount - 1): a glossy disc with soft edges (so blending matters), each k its
// own hue; rows top-down, straight-alpha RGBA bytes.
std::vector<uint8_t> makeSpriteTexture(int k = 0);
// The frame workload's background: a kWindowWidth x kWindowHeight vertical gradient, opaque.
std::vector<uint8_t> makeBackground();

// Positions (top-left corners, pixels, y down), velocities (pixels per second), and for the rotate
// workload a rotation (degrees, clockwise) and a scale about the sprite's centre.
struct BouncingSprites {
    std::vector<float> x, y, vx, vy, angle, scale;
    std::vector<float> phase;
    int frame = 0;

    explicit BouncingSprites(int count, uint32_t seed = 20261223u);
    // One fixed step of 1/60 s; identical work for every variant. Rotation and scale change only when
    // `turn` (the rotate workload).
    void update(bool turn);
    int size() const { return static_cast<int>(x.size()); }
};

// The frame workload's particles: born at a fountain, rising and fading, reborn when their life ends.
struct Particles {
    static constexpr int kCount = 300;
    static constexpr float kSize = 12.f;
    std::vector<float> x, y, vx, vy, life, age;
    explicit Particles(uint32_t seed = 7u);
    void update();
    // Opacity 0..1 of particle i (fades out over its life).
    float alpha(int i) const { return 1.f - age[static_cast<size_t>(i)] / life[static_cast<size_t>(i)]; }
};

// The frame workload's fixed layout.
struct FrameLayout {
    static constexpr int kSprites = 200;
    static constexpr int kLabels = 20;
    static constexpr int kClipped = 40;
    // The clipped region (window pixels, y down) and the scroll of its content, in pixels per frame.
    static constexpr float kClipX = 500.f, kClipY = 40.f, kClipW = 260.f, kClipH = 120.f;
    static constexpr float kScrollPerFrame = 1.5f;
    static constexpr int kFontSize = 18;
    // Label i's text and its top-left corner.
    static std::string labelText(int i);
    static float labelX(int i) { return 20.f + static_cast<float>(i % 2) * 240.f; }
    static float labelY(int i) { return 40.f + static_cast<float>(i / 2) * 26.f; }
    // Content of the clipped region: sprite j's top-left corner at frame f, before clipping.
    static float clippedX(int j, int frame);
    static float clippedY(int j) { return kClipY + static_cast<float>(j % 4) * 30.f; }
};

// A TrueType font every variant can load for the labels (DejaVu Sans, Debian's fonts-dejavu-core).
const char* labelFontPath();

// Process-wide CPU time, the calling thread's CPU time and monotonic wall time, in milliseconds.
double processCpuMs();
double threadCpuMs();
double wallMs();

// Printed by a child once its first frame is presented (the parent times start-up by it).
void reportFirstFrame();

// Runs the frame loop: warm-up frames, then measured frames. `frame` moves, draws and presents once.
template <typename Frame> FrameStats measureFrames(const BenchConfig& config, Frame&& frame) {
    frame();
    reportFirstFrame();
    for (int i = 1; i < config.warmupFrames; ++i) {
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
    stats.threadCpuMsPerFrame = (threadCpuMs() - thread0) / config.frames;
    return stats;
}

// Idle: an empty window cleared and presented at 60 frames a second (each variant sleeping with its own
// call until the next 1/60 s tick). `frame` clears and presents; `sleepMs` waits.
template <typename Frame, typename Sleep>
FrameStats measureIdle(const BenchConfig& config, Frame&& frame, Sleep&& sleepMs) {
    frame();
    reportFirstFrame();
    double cpu0 = processCpuMs();
    double thread0 = threadCpuMs();
    double wall0 = wallMs();
    for (int i = 0; i < config.frames; ++i) {
        frame();
        double next = wall0 + (i + 1) * 1000.0 / 60.0;
        double now = wallMs();
        if (next > now) {
            sleepMs(next - now);
        }
    }
    FrameStats stats;
    stats.frames = config.frames;
    stats.cpuMsPerFrame = (processCpuMs() - cpu0) / config.frames;
    stats.wallMsPerFrame = (wallMs() - wall0) / config.frames;
    stats.threadCpuMsPerFrame = (threadCpuMs() - thread0) / config.frames;
    return stats;
}

// The variants. Each returns false (after printing why to stderr) when it cannot run here.
// SDL2's renderer; `driver` names its render driver ("opengles2"), empty for SDL's default.
bool runSdlRenderer(const BenchConfig& config, FrameStats& out, const std::string& driver);
// SFML 2.5: one vertex array (drawn in runs of one texture), or one sf::Sprite per object.
bool runSfml(const BenchConfig& config, FrameStats& out, bool spritePerObject);
// Allegro 5.2 with held bitmap drawing.
bool runAllegro(const BenchConfig& config, FrameStats& out);
// Our engine. `gameWindow`: in the game's own window (SdlGLView: GL ES 2 with the depth and stencil
// buffers the game asks for); otherwise a desktop GL 2.1 context with a colour buffer only, like SFML's.
bool runOurs(const BenchConfig& config, FrameStats& out, bool gameWindow);

} // namespace bench
