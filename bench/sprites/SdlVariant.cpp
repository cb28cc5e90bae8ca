// bench-sprites: SDL2's own 2D renderer, batching on: one SDL_RenderCopyF (SDL_RenderCopyExF when turned)
// per sprite, on its default render driver or the one named (opengles2). The frame workload's labels are
// drawn from textures made once with SDL_ttf (the library's way to draw text), the clipped region through
// SDL_RenderSetClipRect.
#include "SpriteBench.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// Works through the context SDL has current. A render driver that does not use GL may have none,
// and then "?" is returned rather than a failure.
std::string glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) {
        return "?";
    }
    const unsigned char* s = getString(0x1F01); // GL_RENDERER
    return s ? reinterpret_cast<const char*>(s) : "?";
}

// Makes a static texture from packed four-byte pixels, hence the pitch of w * 4. On a
// little-endian machine ABGR8888 means the bytes lie in memory as R, G, B, A. The blend and scale
// modes are stored in the texture and apply to each later copy from it.
SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<uint8_t>& pixels, int w, int h,
                         bool smooth) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return texture;
}

} // namespace

// Opens a window and an accelerated renderer, prepares the workload's textures, measures the frame
// lambda and describes the driver in the result. An empty driver name leaves the choice to SDL.
bool runSdlRenderer(const BenchConfig& config, FrameStats& out, const std::string& driver) {
    // SDL reads these hints when it creates the renderer, so setting them later would have no
    // effect on this run.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (!driver.empty()) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl: SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("bench-sprites: SDL2 renderer", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, kWindowWidth, kWindowHeight, 0);
    // Index -1 lets SDL take the first driver that fits the flags, with the driver hint tried
    // ahead of the rest.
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
    // The driver hint is only a wish: SDL falls back to another driver when the named one is
    // unavailable. Without this check the numbers would be reported for a driver that was never
    // asked for.
    if (!driver.empty() && driver != info.name) {
        std::fprintf(stderr, "sdl: asked for the %s driver, got %s\n", driver.c_str(), info.name);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return false;
    }

    std::vector<SDL_Texture*> textures;
    for (int k = 0; k < kTextureCount; ++k) {
        textures.push_back(
            makeTexture(renderer, makeSpriteTexture(k), kSpriteSize, kSpriteSize, config.smooth));
    }
    SDL_Texture* background = nullptr;
    std::vector<SDL_Texture*> labels;
    std::vector<SDL_FRect> labelRects;
    if (config.workload == Workload::Frame) {
        background = makeTexture(renderer, makeBackground(), kWindowWidth, kWindowHeight, config.smooth);
        // The mode sticks to the texture. In the frame workload texture 3 serves only the
        // particles, as the sprites use 0 and the clipped ones 2, so it never has to be switched
        // back.
        SDL_SetTextureBlendMode(textures[3], SDL_BLENDMODE_ADD);
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "sdl: TTF_Init failed: %s\n", TTF_GetError());
            return false;
        }
        TTF_Font* font = TTF_OpenFont(labelFontPath(), FrameLayout::kFontSize);
        if (!font) {
            std::fprintf(stderr, "sdl: no font %s: %s\n", labelFontPath(), TTF_GetError());
            return false;
        }
        for (int i = 0; i < FrameLayout::kLabels; ++i) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, FrameLayout::labelText(i).c_str(),
                                                          SDL_Color{255, 255, 255, 255});
            labels.push_back(SDL_CreateTextureFromSurface(renderer, surface));
            // The rectangle takes the size of the rendered text, so the label is drawn unscaled
            // with its top-left corner at the layout's point.
            labelRects.push_back(SDL_FRect{FrameLayout::labelX(i), FrameLayout::labelY(i),
                                           static_cast<float>(surface->w), static_cast<float>(surface->h)});
            // SDL_CreateTextureFromSurface has copied the pixels, so the surface is no longer
            // needed. Its width and height had to be read before this.
            SDL_FreeSurface(surface);
        }
        // The labels are finished textures by now, and the frame lambda never needs the font.
        TTF_CloseFont(font);
    }

    BouncingSprites sprites(config.workload == Workload::Frame
                                ? FrameLayout::kSprites
                                : (config.workload == Workload::Idle ? 0 : config.sprites));
    Particles particles;
    const bool turn = config.workload == Workload::Rotate;
    const bool alternate = config.workload == Workload::Textures;
    const float size = static_cast<float>(kSpriteSize);
    int frameNumber = 0;
    auto frame = [&] {
        SDL_Event event;
        // Emptying the queue also pumps the window system, which keeps the window responsive
        // during a long run.
        while (SDL_PollEvent(&event)) {
        }
        // SDL_RenderClear fills with the current draw colour, so the colour has to be set first.
        SDL_SetRenderDrawColor(renderer, 16, 24, 48, 255);
        SDL_RenderClear(renderer);
        if (config.workload != Workload::Idle) {
            ++frameNumber;
            sprites.update(turn);
            if (background) {
                // Null for both rectangles stretches the whole texture over the whole window.
                SDL_RenderCopyF(renderer, background, nullptr, nullptr);
            }
            for (int i = 0; i < sprites.size(); ++i) {
                auto k = static_cast<size_t>(i);
                SDL_Texture* texture = textures[alternate ? k % kTextureCount : 0];
                if (turn) {
                    // SDL_RenderCopyExF has no scale argument, so the destination is resized and
                    // shifted to keep its centre. With size 64 and scale 0.5, s is 32 and c is 16;
                    // with scale 1.5, s is 96 and c is -16.
                    float s = sprites.scale[k] * size;
                    float c = (size - s) / 2.f;
                    SDL_FRect dst{sprites.x[k] + c, sprites.y[k] + c, s, s};
                    // The null centre makes SDL turn about the middle of dst. The angle is passed
                    // on unchanged because SDL takes degrees.
                    SDL_RenderCopyExF(renderer, texture, nullptr, &dst, sprites.angle[k], nullptr,
                                      SDL_FLIP_NONE);
                } else {
                    SDL_FRect dst{sprites.x[k], sprites.y[k], size, size};
                    SDL_RenderCopyF(renderer, texture, nullptr, &dst);
                }
            }
        }
        if (config.workload == Workload::Frame) {
            for (size_t i = 0; i < labels.size(); ++i) {
                SDL_RenderCopyF(renderer, labels[i], nullptr, &labelRects[i]);
            }
            // The clip rectangle has integer fields, so fractions in the layout's values are cut
            // off.
            SDL_Rect clip{static_cast<int>(FrameLayout::kClipX), static_cast<int>(FrameLayout::kClipY),
                          static_cast<int>(FrameLayout::kClipW), static_cast<int>(FrameLayout::kClipH)};
            SDL_RenderSetClipRect(renderer, &clip);
            for (int j = 0; j < FrameLayout::kClipped; ++j) {
                SDL_FRect dst{FrameLayout::clippedX(j, frameNumber), FrameLayout::clippedY(j), size, size};
                SDL_RenderCopyF(renderer, textures[2], nullptr, &dst);
            }
            // Null switches clipping off. Left on, it would cut the particles and the next frame's
            // sprites as well.
            SDL_RenderSetClipRect(renderer, nullptr);
            particles.update();
            const float p = Particles::kSize;
            for (int i = 0; i < Particles::kCount; ++i) {
                auto k = static_cast<size_t>(i);
                // The alpha is texture state that each copy picks up when it is issued, so it must
                // be set before every particle's own copy. The fraction is dropped: 0.25 gives 63.
                SDL_SetTextureAlphaMod(textures[3], static_cast<Uint8>(255.f * particles.alpha(i)));
                // The particle position is its centre: with p = 16 and x = 100 the square runs
                // from 92 to 108.
                SDL_FRect dst{particles.x[k] - p / 2, particles.y[k] - p / 2, p, p};
                SDL_RenderCopyF(renderer, textures[3], nullptr, &dst);
            }
        }
        SDL_RenderPresent(renderer);
    };
    if (config.workload == Workload::Idle) {
        // SDL_Delay counts whole milliseconds, so the fraction of the pause is lost.
        out = measureIdle(config, frame, [](double ms) { SDL_Delay(static_cast<Uint32>(ms)); });
    } else {
        out = measureFrames(config, frame);
    }
    // Both start at 0, which is also what the report shows when the driver has no GL context to
    // ask.
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    // Filled in after measuring, since the assignment to out replaces the struct, and before the
    // renderer goes, since glRendererString needs its context.
    out.renderer = std::string("SDL ") + info.name + ", depth " + std::to_string(depth) + " + stencil " +
                   std::to_string(stencil) + " / " + glRendererString();

    // Textures belong to their renderer, and SDL_DestroyRenderer frees those that are left.
    // Destroying them after it would use dead pointers.
    for (SDL_Texture* t : labels) {
        SDL_DestroyTexture(t);
    }
    for (SDL_Texture* t : textures) {
        SDL_DestroyTexture(t);
    }
    // Only the frame workload makes a background, and it is also the only one that starts SDL_ttf,
    // so one test serves for undoing both.
    if (background) {
        SDL_DestroyTexture(background);
        TTF_Quit();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return true;
}

} // namespace bench
