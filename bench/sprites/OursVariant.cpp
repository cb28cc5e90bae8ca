// bench-sprites: our engine: one ke::Sprite node per sprite in a running scene, moved (and for the rotate
// workload turned and scaled) through the node's setters and drawn by the director's frame through the
// batching GL renderer. "ours-es" opens the game's own window (SdlGLView: GL ES 2, colour only, as the
// game asks; box clips use the scissor, other clips the renderer's stencil canvas), vsync switched off;
// "ours-gl" a colour-only desktop GL 2.1 SDL window like SFML's, where the renderer draws quad batches as
// GL_QUADS.
#include "AtlasPacker.h"
#include "SpriteBench.h"

#include "base/Ref.h"
#include "platform/GLView.h"
#include "platform/sdl/SdlGLView.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "text/Label.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

namespace {

// Looks glGetString up through SDL at run time, so no GL header is included for it. It needs a
// current context, and gives "?" when the function or the string is not to be had, so the caller
// can always append the result.
std::string glString(unsigned int name) {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = getString ? getString(name) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "?";
}

// Owns the SDL window and the GL context of the desktop variant. The object must outlive
// everything that makes GL calls, since its destructor ends the context and shuts SDL down.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "ours: SDL_Init failed: %s\n", SDL_GetError());
            return false;
        }
        // GL attributes are global to SDL and outlast a window, so they go back to their defaults
        // before this window asks for its own.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        // The sizes asked for are minimums: the driver may still give a depth or stencil buffer,
        // which is why measureScene reads back what the context really has.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window = SDL_CreateWindow("bench-sprites: ours", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
        // Without a window no context is tried, so the one check below catches both failures.
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            std::fprintf(stderr, "ours: no GL 2.1 context: %s\n", SDL_GetError());
            return false;
        }
        // Acts on the current context, so it has to follow the context's creation. With vsync on,
        // the swap would wait for the display and hide the cost of a frame.
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    // Also runs after an open() that stopped halfway, hence the null checks. The context goes
    // before the window it was made for, and SDL last.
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

ke::Texture2D* makeTexture(const std::vector<uint8_t>& pixels, int w, int h, bool smooth) {
    ke::Texture2D* texture = ke::Texture2D::createWithRGBA(pixels.data(), w, h);
    texture->setSmooth(smooth);
    // This reference belongs to the Workbench, whose destructor releases it.
    texture->retain();
    return texture;
}

// Our y runs up from the window's bottom edge; the workloads place sprites by their top-left corner, y down.
float up(float yDown, float height) {
    // Gives the bottom edge of a box from its top edge: a box 32 high with its top at 10 has its
    // bottom at kWindowHeight - 42. A height of 0 just flips a point.
    return static_cast<float>(kWindowHeight) - yDown - height;
}

// The scene of one workload and what moves it each frame.
struct Workbench {
    std::vector<ke::Texture2D*> textures;
    // Each disc's outline, made by the atlas tool as the game's pictures' are (none: drawn as rectangles).
    std::vector<ke::PictureOutline> outlines;
    // Stays null except in the Frame workload.
    ke::Texture2D* background = nullptr;
    // The node lists are borrowed from the scene and never released here. nodes[i] shows entry i
    // of sprites, so the two must keep the same length and order.
    std::vector<ke::Sprite*> nodes;
    std::vector<ke::Sprite*> clipped;
    std::vector<ke::Sprite*> particleNodes;
    BouncingSprites sprites;
    Particles particles;
    int frame = 0;

    Workbench(const BenchConfig& config)
        : sprites(config.workload == Workload::Frame
                      ? FrameLayout::kSprites
                      : (config.workload == Workload::Idle ? 0 : config.sprites)) {
        for (int k = 0; k < kTextureCount; ++k) {
            ke::Image disc;
            disc.width = disc.height = kSpriteSize;
            disc.rgba = makeSpriteTexture(k);
            textures.push_back(makeTexture(disc.rgba, kSpriteSize, kSpriteSize, config.smooth));
            // One entry is pushed for each texture, even when the outline is not present, so that
            // outlines[k] belongs to textures[k].
            outlines.push_back(atlas::outline(disc, config.forceOutlines ? atlas::OutlineRule{0.0, 0}
                                                                         : atlas::OutlineRule{}));
        }
    }
    ~Workbench() {
        for (ke::Texture2D* t : textures) {
            t->release();
        }
        if (background) {
            background->release();
        }
    }

    ke::Sprite* addSprite(ke::Node* parent, ke::Texture2D* texture) {
        ke::Sprite* sprite = ke::Sprite::createWithTexture(texture);
        // Finds the outline by comparing texture pointers. The background is not in textures, so
        // it gets none and is drawn as a rectangle.
        for (std::size_t k = 0; k < textures.size(); ++k) {
            if (textures[k] == texture && outlines[k].present) {
                sprite->setOutline(outlines[k]);
            }
        }
        parent->addChild(sprite);
        return sprite;
    }

    void build(const BenchConfig& config, ke::Scene* scene) {
        if (config.workload == Workload::Idle) {
            return;
        }
        if (config.workload == Workload::Frame) {
            background = makeTexture(makeBackground(), kWindowWidth, kWindowHeight, config.smooth);
            ke::Sprite* back = addSprite(scene, background);
            // With the anchor at its lower left corner and no position set, the picture starts at
            // the scene's origin. The moving sprites are placed by their centres instead.
            back->setAnchorPoint(ke::Vec2::ZERO);
        }
        for (int i = 0; i < sprites.size(); ++i) {
            bool alternate = config.workload == Workload::Textures;
            // In the Textures workload neighbours take textures 0, 1, 2 and so on in turn, so no
            // two sprites in a row share one and runs of a single texture cannot form. The other
            // workloads use texture 0 throughout.
            nodes.push_back(
                addSprite(scene, textures[static_cast<size_t>(alternate ? i % kTextureCount : 0)]));
        }
        if (config.workload != Workload::Frame) {
            return;
        }
        for (int i = 0; i < FrameLayout::kLabels; ++i) {
            ke::Label* label = ke::Label::createWithSystemFont(FrameLayout::labelText(i), "DejaVu Sans",
                                                               static_cast<float>(FrameLayout::kFontSize));
            // Anchored at its top left corner, so the label's y only has to be flipped, with no
            // height taken off.
            label->setAnchorPoint(ke::Vec2(0.f, 1.f));
            label->setPosition(FrameLayout::labelX(i),
                               static_cast<float>(kWindowHeight) - FrameLayout::labelY(i));
            scene->addChild(label);
        }
        ke::DrawNode* stencil = ke::DrawNode::create();
        float clipBottom = up(FrameLayout::kClipY, FrameLayout::kClipH);
        stencil->drawSolidRect(
            ke::Vec2(FrameLayout::kClipX, clipBottom),
            ke::Vec2(FrameLayout::kClipX + FrameLayout::kClipW, clipBottom + FrameLayout::kClipH),
            ke::Color4F(1.f, 1.f, 1.f, 1.f));
        ke::ClippingNode* clip = ke::ClippingNode::create(stencil);
        scene->addChild(clip);
        for (int j = 0; j < FrameLayout::kClipped; ++j) {
            // These hang under the clipping node and are kept out of nodes, because step() moves
            // them by the layout's formula and not by sprites.
            clipped.push_back(addSprite(clip, textures[2]));
        }
        for (int i = 0; i < Particles::kCount; ++i) {
            ke::Sprite* p = addSprite(scene, textures[3]);
            p->setBlendMode(ke::BlendMode::Additive);
            p->setScale(Particles::kSize / kSpriteSize);
            particleNodes.push_back(p);
        }
    }

    void step(const BenchConfig& config) {
        if (config.workload == Workload::Idle) {
            return;
        }
        // The first step works with frame 1. The clipped sprites' x is computed from this count.
        ++frame;
        const bool turn = config.workload == Workload::Rotate;
        sprites.update(turn);
        const float half = kSpriteSize / 2.f;
        for (size_t i = 0; i < nodes.size(); ++i) {
            ke::Sprite* node = nodes[i];
            // The workload gives the top left corner, and half a sprite more on each axis gives
            // the centre. For a corner at (100, 50) the node goes to x = 100 + half, y =
            // kWindowHeight - 50 - half.
            node->setPosition(sprites.x[i] + half, up(sprites.y[i], kSpriteSize) + half);
            if (turn) {
                node->setRotation(sprites.angle[i]);
                node->setScale(sprites.scale[i]);
            }
        }
        if (config.workload != Workload::Frame) {
            return;
        }
        for (size_t j = 0; j < clipped.size(); ++j) {
            int index = static_cast<int>(j);
            clipped[j]->setPosition(FrameLayout::clippedX(index, frame) + half,
                                    up(FrameLayout::clippedY(index), kSpriteSize) + half);
        }
        particles.update();
        for (size_t i = 0; i < particleNodes.size(); ++i) {
            particleNodes[i]->setPosition(particles.x[i], up(particles.y[i], 0.f));
            // The cast drops the fraction, so an alpha of 0.5 gives 127. Alpha has to stay within
            // 0 to 1, as a float outside the range of uint8_t has no defined conversion.
            particleNodes[i]->setOpacity(static_cast<uint8_t>(255.f * particles.alpha(static_cast<int>(i))));
        }
    }
};

// Builds the workload's scene and measures the frames; `present` swaps the window's buffers.
template <typename Present>
void measureScene(const BenchConfig& config, ke::GLRenderer* renderer, FrameStats& out, Present&& present) {
    renderer->setClearColor(ke::Color4F(16 / 255.f, 24 / 255.f, 48 / 255.f, 1.f));
    ke::Director* director = ke::Director::getInstance();
    director->setRenderer(renderer);
    ke::Scene* scene = ke::Scene::create();
    // Lives to the end of this function, past the director's reset, so its texture references are
    // released while the caller still holds the renderer and the window.
    Workbench bench(config);
    bench.build(config, scene);
    director->runWithScene(scene);
    auto frame = [&] {
        SDL_Event event;
        // Events are taken off the queue and dropped, so it cannot fill up during a long run. A
        // request to close the window is ignored too.
        while (SDL_PollEvent(&event)) {
        }
        bench.step(config);
        director->mainLoop(1.f / 60.f);
        present();
    };
    if (config.workload == Workload::Idle) {
        // The wait is cut to whole milliseconds: 16.7 becomes 16.
        out = measureIdle(config, frame, [](double ms) { SDL_Delay(static_cast<Uint32>(ms)); });
    } else {
        out = measureFrames(config, frame);
    }
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    // Covers the last frame drawn, not an average, and is read before the director is reset.
    ke::RenderStats stats = renderer->getLastFrameStats();
    out.drawCalls = stats.drawCalls;
    // Starts with a comma because the callers put the kind of context in front afterwards. It is
    // added after the measurement, which assigns the whole of out.
    out.renderer += ", depth " + std::to_string(depth) + " + stencil " + std::to_string(stencil) + " / " +
                    glString(0x1F01);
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
    // The design size equals the window's size in pixels, so one scene unit is one pixel and the
    // workload's coordinates need no scaling.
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
    // The same design size as in the desktop variant, so both draw the workload at the same
    // coordinates.
    view->setDesignResolutionSize(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight),
                                  ke::ResolutionPolicy::EXACT_FIT);
    view->syncRenderer();
    ke::Director::getInstance()->setOpenGLView(view);
    measureScene(config, view->getRenderer(), out, [&] { view->swapBuffers(); });
    out.renderer =
        std::string(view->isGLES() ? "game window, GL ES 2 context" : "game window, GL 2.1 context") +
        out.renderer;
    // The director is detached from the view before the reference held here is given up, and SDL
    // is shut down only after that.
    ke::Director::getInstance()->setOpenGLView(nullptr);
    view->release();
    SDL_Quit();
    return true;
}

} // namespace

// On false nothing was measured and out is left as it came: both variants give up only before
// measureScene runs.
bool runOurs(const BenchConfig& config, FrameStats& out, bool gameWindow) {
    return gameWindow ? runOursGameWindow(config, out) : runOursDesktop(config, out);
}

} // namespace bench
