// bench-sprites: SDL2's own 2D renderer, batching on, one SDL_RenderCopyF per sprite.
#include "SpriteBench.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

std::string glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) {
        return "?";
    }
    const unsigned char* s = getString(0x1F01); // GL_RENDERER
    return s ? reinterpret_cast<const char*>(s) : "?";
}

} // namespace

bool runSdlRenderer(const BenchConfig& config, FrameStats& out) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (const char* driver = std::getenv("KOBAL_BENCH_SDL_DRIVER")) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl: SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("bench-sprites: SDL2 renderer", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, kWindowWidth, kWindowHeight, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "sdl: no renderer: %s\n", SDL_GetError());
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    std::vector<uint8_t> pixels = makeSpriteTexture();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                             kSpriteSize, kSpriteSize);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSpriteSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, config.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);

    BouncingSprites sprites(config.sprites);
    out = measureFrames(config, [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        sprites.update();
        SDL_SetRenderDrawColor(renderer, 16, 24, 48, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < sprites.size(); ++i) {
            SDL_FRect dst{sprites.x[static_cast<size_t>(i)], sprites.y[static_cast<size_t>(i)],
                          static_cast<float>(kSpriteSize), static_cast<float>(kSpriteSize)};
            SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_RenderPresent(renderer);
    });
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    out.renderer = std::string("SDL ") + info.name + ", depth " + std::to_string(depth) + " + stencil " +
                   std::to_string(stencil) + " / " + glRendererString();

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return true;
}

} // namespace bench
