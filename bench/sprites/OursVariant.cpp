// bench-sprites: our engine: one ke::Sprite node per sprite in a running scene, moved with setPosition and
// drawn by the director's frame through the batching GL renderer, in an SDL window.
#include "SpriteBench.h"

#include "base/Ref.h"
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

    bool open(bool esContext) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "ours: SDL_Init failed: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        if (esContext) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        }
        window = SDL_CreateWindow("bench-sprites: ours", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            std::fprintf(stderr, "ours: no %s context: %s\n", esContext ? "GL ES 2" : "GL 2.1",
                         SDL_GetError());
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

} // namespace

bool runOurs(const BenchConfig& config, FrameStats& out, bool esContext) {
    Window window;
    if (!window.open(esContext)) {
        return false;
    }
    std::unique_ptr<ke::GLRenderer> renderer =
        ke::GLRenderer::create(esContext ? ke::GLRenderer::Api::GLES2 : ke::GLRenderer::Api::DesktopGL21);
    if (!renderer) {
        return false;
    }
    const ke::Size design(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight));
    renderer->setTarget(0, kWindowWidth, kWindowHeight);
    renderer->setViewport(ke::Rect(0.f, 0.f, design.width, design.height), design);
    renderer->setClearColor(ke::Color4F(16 / 255.f, 24 / 255.f, 48 / 255.f, 1.f));
    renderer->setStencilBits(esContext ? 8 : 0);

    std::vector<uint8_t> pixels = makeSpriteTexture();
    ke::RefPtr<ke::Texture2D> texture(ke::Texture2D::createWithRGBA(pixels.data(), kSpriteSize, kSpriteSize));
    texture->setSmooth(config.smooth);

    ke::Director* director = ke::Director::getInstance();
    director->setRenderer(renderer.get());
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
        SDL_GL_SwapWindow(window.window);
    });
    ke::RenderStats stats = renderer->getLastFrameStats();
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    out.renderer = std::string(esContext ? "GL ES 2 context" : "GL 2.1 context") + ", depth " +
                   std::to_string(depth) + " + stencil " + std::to_string(stencil) + ", " +
                   std::to_string(stats.drawCalls) + " draw call(s) and " + std::to_string(stats.quads) +
                   " quads a frame / " + glString(0x1F01);

    director->reset();
    director->setRenderer(nullptr);
    texture = nullptr;
    renderer.reset(); // while the context is still current
    return true;
}

} // namespace bench
