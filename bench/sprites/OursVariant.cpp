// bench-sprites: our engine: one ke::Sprite node per sprite in a running scene, moved with setPosition and
// drawn by the director's frame through the batching GL renderer. "ours" opens a colour-only desktop GL 2.1
// SDL window like SFML's; "ours-es" opens the game's own window (SdlGLView: GL ES 2 with the default depth
// and stencil buffers), vsync switched off.
#include "SpriteBench.h"

#include "base/Ref.h"
#include "platform/GLView.h"
#include "platform/sdl/SdlGLView.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

namespace {

std::string glString(unsigned int name) {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = getString ? getString(name) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "?";
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "ours: SDL_Init failed: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window = SDL_CreateWindow("bench-sprites: ours", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            std::fprintf(stderr, "ours: no GL 2.1 context: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    ~Window() {
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }
};

// Builds the scene of sprites and measures the frames; `present` swaps the window's buffers.
template <typename Present>
void measureScene(const BenchConfig& config, ke::GLRenderer* renderer, FrameStats& out, Present&& present) {
    renderer->setClearColor(ke::Color4F(16 / 255.f, 24 / 255.f, 48 / 255.f, 1.f));
    std::vector<uint8_t> pixels = makeSpriteTexture();
    ke::RefPtr<ke::Texture2D> texture(ke::Texture2D::createWithRGBA(pixels.data(), kSpriteSize, kSpriteSize));
    texture->setSmooth(config.smooth);

    ke::Director* director = ke::Director::getInstance();
    director->setRenderer(renderer);
    ke::Scene* scene = ke::Scene::create();
    BouncingSprites sprites(config.sprites);
    std::vector<ke::Sprite*> nodes;
    nodes.reserve(static_cast<size_t>(sprites.size()));
    for (int i = 0; i < sprites.size(); ++i) {
        ke::Sprite* sprite = ke::Sprite::createWithTexture(texture.get());
        sprite->setAnchorPoint(ke::Vec2(0.f, 0.f));
        scene->addChild(sprite);
        nodes.push_back(sprite);
    }
    director->runWithScene(scene);

    const float top = static_cast<float>(kWindowHeight - kSpriteSize); // our y runs up
    out = measureFrames(config, [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        sprites.update();
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->setPosition(sprites.x[i], top - sprites.y[i]);
        }
        director->mainLoop(1.f / 60.f);
        present();
    });
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    ke::RenderStats stats = renderer->getLastFrameStats();
    out.renderer += ", depth " + std::to_string(depth) + " + stencil " + std::to_string(stencil) + ", " +
                    std::to_string(stats.drawCalls) + " draw call(s) and " + std::to_string(stats.quads) +
                    " quads a frame / " + glString(0x1F01);
    director->reset();
    director->setRenderer(nullptr);
}

bool runOursDesktop(const BenchConfig& config, FrameStats& out) {
    Window window;
    if (!window.open()) {
        return false;
    }
    std::unique_ptr<ke::GLRenderer> renderer = ke::GLRenderer::create(ke::GLRenderer::Api::DesktopGL21);
    if (!renderer) {
        return false;
    }
    const ke::Size design(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight));
    renderer->setTarget(0, kWindowWidth, kWindowHeight);
    renderer->setViewport(ke::Rect(0.f, 0.f, design.width, design.height), design);
    renderer->setStencilBits(0);
    measureScene(config, renderer.get(), out, [&] { SDL_GL_SwapWindow(window.window); });
    out.renderer = "GL 2.1 context" + out.renderer;
    renderer.reset(); // while the context is still current
    return true;
}

bool runOursGameWindow(const BenchConfig& config, FrameStats& out) {
    ke::SdlGLView* view = ke::SdlGLView::create("bench-sprites: ours-es", kWindowWidth, kWindowHeight);
    if (!view || !view->getRenderer()) {
        std::fprintf(stderr, "ours-es: the game window did not open\n");
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    view->setDesignResolutionSize(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight),
                                  ke::ResolutionPolicy::EXACT_FIT);
    view->syncRenderer();
    ke::Director::getInstance()->setOpenGLView(view);
    measureScene(config, view->getRenderer(), out, [&] { view->swapBuffers(); });
    out.renderer =
        std::string(view->isGLES() ? "game window, GL ES 2 context" : "game window, GL 2.1 context") +
        out.renderer;
    ke::Director::getInstance()->setOpenGLView(nullptr);
    view->release();
    SDL_Quit();
    return true;
}

} // namespace

bool runOurs(const BenchConfig& config, FrameStats& out, bool esContext) {
    return esContext ? runOursGameWindow(config, out) : runOursDesktop(config, out);
}

} // namespace bench
