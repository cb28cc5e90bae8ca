// bench-render: the GL renderer's cost per frame for N sprites, drawn offscreen (EGL; Mesa's llvmpipe when
// there is no GPU). Every frame moves every sprite a step (so nothing can be cached), then the director's
// frame runs: the scene is visited, quads are batched and submitted, and glFinish waits for the picture.
//
//   CPU (the benchmark's default): the main thread's CPU time per frame: visiting, building quads,
//       batching, and the GL driver's front end. llvmpipe's rasteriser threads are not in it.
//   Time: wall time per frame, rasterising included.
//   Counters: draw calls and quads per frame, read from the renderer's stats.
//
// Arguments: sprites, textures (sprites are added in runs of one texture: 1 texture = one run).
//
// BM_SpritesVisitOnly runs the same frames into a renderer that only copies the quads it is given: the
// engine's own share of the CPU cost (scene walk, transforms, quad building), without GL.
#include "base/Log.h"
#include "platform/OffscreenGL.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

ke::OffscreenGL* offscreen() {
    static std::unique_ptr<ke::OffscreenGL> gl = ke::OffscreenGL::create(640, 1136);
    return gl.get();
}

// A 32 x 32 disc with a soft edge.
ke::Texture2D* makeDisc(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = d < 14.f ? 1.f : (d < 16.f ? (16.f - d) / 2.f : 0.f);
            uint8_t* p = &pixels[static_cast<std::size_t>(y * 32 + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = static_cast<uint8_t>(a * 255.f);
        }
    }
    return ke::Texture2D::createWithRGBA(pixels.data(), 32, 32);
}

struct Mover {
    ke::Sprite* sprite;
    float vx, vy;
};

// Copies quads as a batching backend would and counts texture runs; draws nothing.
class CopyingRenderer : public ke::Renderer {
public:
    void beginFrame() override {
        quads_.clear();
        current_ = {};
        last_ = nullptr;
    }
    void endFrame() override { stats_ = current_; }
    void drawQuads(ke::Texture2D* texture, const ke::Quad* quads, std::size_t count, ke::BlendMode) override {
        if (texture != last_ || current_.drawCalls == 0) {
            ++current_.drawCalls;
            last_ = texture;
        }
        quads_.insert(quads_.end(), quads, quads + count);
        current_.quads += static_cast<unsigned>(count);
    }
    void drawTriangles(ke::Texture2D*, const ke::Vertex*, std::size_t, const uint16_t*, std::size_t,
                       ke::BlendMode) override {}
    ke::RenderStats getLastFrameStats() const override { return stats_; }

private:
    std::vector<ke::Quad> quads_;
    ke::RenderStats current_, stats_;
    ke::Texture2D* last_ = nullptr;
};

void runSprites(benchmark::State& state, bool withGL) {
    ke::Log::setConsoleEnabled(false);
    ke::OffscreenGL* gl = withGL ? offscreen() : nullptr;
    if (withGL && !gl) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    CopyingRenderer copying;
    const int sprites = static_cast<int>(state.range(0));
    const int textures = static_cast<int>(state.range(1));
    ke::Director* director = ke::Director::getInstance();
    director->reset();
    if (gl) {
        gl->install();
    } else {
        director->setRenderer(&copying);
    }
    std::vector<ke::Texture2D*> discs;
    for (int t = 0; t < textures; ++t) {
        discs.push_back(makeDisc(static_cast<uint8_t>(255 - t * 20), static_cast<uint8_t>(t * 30), 200));
    }
    ke::Scene* scene = ke::Scene::create();
    std::vector<Mover> movers;
    movers.reserve(static_cast<std::size_t>(sprites));
    const int perRun = (sprites + textures - 1) / textures;
    for (int i = 0; i < sprites; ++i) {
        ke::Sprite* s = ke::Sprite::createWithTexture(discs[static_cast<std::size_t>(i / perRun)]);
        s->setPosition(static_cast<float>((i * 37) % 640), static_cast<float>((i * 91) % 1136));
        scene->addChild(s);
        movers.push_back({s, static_cast<float>(i % 7) - 3.f, static_cast<float>(i % 5) - 2.f});
    }
    director->runWithScene(scene);
    director->mainLoop(0.f); // drain the pool: the scene holds everything now
    auto move = [&movers] {
        for (Mover& m : movers) {
            ke::Vec2 p = m.sprite->getPosition() + ke::Vec2(m.vx, m.vy);
            if (p.x < 0.f || p.x > 640.f) {
                m.vx = -m.vx;
            }
            if (p.y < 0.f || p.y > 1136.f) {
                m.vy = -m.vy;
            }
            m.sprite->setPosition(p);
        }
    };
    for (int i = 0; i < 10; ++i) { // warm up: uploads, shader caches
        move();
        director->mainLoop(1.f / 60.f);
    }
    if (gl) {
        glFinish();
    }
    for (auto _ : state) {
        move();
        director->mainLoop(1.f / 60.f);
        if (gl) {
            glFinish();
        }
    }
    ke::RenderStats stats = director->getRenderer()->getLastFrameStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["quads"] = stats.quads;
    state.counters["sprites/s"] = benchmark::Counter(
        static_cast<double>(sprites) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    director->reset();
    director->setRenderer(nullptr);
}

void BM_SpritesFrame(benchmark::State& state) {
    runSprites(state, true);
}
void BM_SpritesVisitOnly(benchmark::State& state) {
    runSprites(state, false);
}

BENCHMARK(BM_SpritesFrame)
    ->ArgNames({"sprites", "textures"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 8})
    ->Args({10000, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesVisitOnly)
    ->ArgNames({"sprites", "textures"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
