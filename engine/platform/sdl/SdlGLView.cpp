#include "platform/sdl/SdlGLView.h"

#include "base/Log.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>
#include <vector>

namespace ke {

namespace {

std::string& lastError() {
    static std::string error;
    return error;
}

void setContextAttributes(const GLContextAttrs& attrs) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// A software GL (Mesa's llvmpipe, what a machine without a GPU draws with) builds every frame's work in
// freshly allocated memory and frees it when the frame is done. glibc hands freed memory at the top of the
// heap back to the kernel, so the next frame faults the same pages in again: on the drawing thread that is
// page faults and heap growth every frame, close to a tenth of its time with 10 000 sprites. Keeping freed
// memory for reuse saves that work; the process then holds its frames' high-water mark between frames.
void keepFrameMemory() {
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace

SdlGLView::SdlGLView(const std::string& viewName) : GLView(viewName) {}

Size SdlGLView::fitWindowSize(const Size& usable, const Size& design, int decorationHeight) {
    const float aspect = design.width / design.height;
    float h = std::min(design.height, usable.height - static_cast<float>(decorationHeight));
    float w = h * aspect;
    if (w > usable.width) {
        w = usable.width;
        h = w / aspect;
    }
    h = std::max(64.f, std::floor(h));
    return Size(std::max(1.f, std::round(h * aspect)), h);
}

void SdlGLView::installAsFactory() {
    GLView::setFactory([](const std::string& name) -> GLView* { return create(name); });
}

bool SdlGLView::initVideo(std::string& whyNot) {
    // A click on a window without the focus both focuses it and acts, as a tap on a phone always does
    // (left to itself SDL drops a click that arrives with the focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
#if defined(__EMSCRIPTEN__)
    // In a web page the page's canvas is the display.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        whyNot = std::string("no video in this page: ") + SDL_GetError();
        return false;
    }
    return true;
#endif
    if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            whyNot = std::string("no video with SDL_VIDEODRIVER=") + asked + ": " + SDL_GetError();
            return false;
        }
        return true;
    }
    // Left to itself SDL falls back to a driver that shows nothing when the display cannot be opened.
    std::vector<std::pair<std::string, std::string>> displays; // (variable=value, SDL driver)
    if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11) {
        displays.emplace_back(std::string("DISPLAY=") + x11, "x11");
    }
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
        displays.emplace_back(std::string("WAYLAND_DISPLAY=") + wayland, "wayland");
    }
    if (displays.empty()) {
        whyNot = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    whyNot.clear();
    for (const auto& [display, driver] : displays) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        std::string reason = ok ? "" : SDL_GetError();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (ok) {
            return true;
        }
        whyNot += (whyNot.empty() ? "cannot open the display " : "; nor ") + display + " (" + reason + ")";
    }
    return false;
}

void SdlGLView::setWindowClass(const std::string& name) {
    // SDL reads these when its video starts (X11) and when it opens a window (Wayland).
    ::setenv("SDL_VIDEO_X11_WMCLASS", name.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", name.c_str(), 0);
}

const std::string& SdlGLView::getLastError() {
    return lastError();
}

SdlGLView* SdlGLView::create(const std::string& viewName, int width, int height) {
    if (std::string why; !initVideo(why)) {
        KE_LOG_ERROR("SdlGLView: %s", why.c_str());
        lastError() = why;
        return nullptr;
    }
    std::unique_ptr<SdlGLView> view(new SdlGLView(viewName));
    GLContextAttrs attrs = GLView::getGLContextAttrs();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
#if defined(__EMSCRIPTEN__)
    if (width <= 0 || height <= 0) {
        width = 450; // the page sizes the canvas itself
        height = 800;
    }
#endif
    if (width <= 0 || height <= 0) {
        SDL_Rect usable{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
            KE_LOG_WARN("SdlGLView: the display's usable area is unknown (%s); fitting %d x %d",
                        SDL_GetError(), usable.w, usable.h);
            usable = SDL_Rect{0, 0, 1024, 768};
        }
        Size fit = fitWindowSize(Size(static_cast<float>(usable.w), static_cast<float>(usable.h)),
                                 view->getDesignResolutionSize());
        width = static_cast<int>(fit.width);
        height = static_cast<int>(fit.height);
        x = usable.x + (usable.w - width) / 2;
        y = usable.y +
            std::max(0, (usable.h - height - kAssumedDecorationHeight) / 2 + kAssumedDecorationHeight);
    }

    // GL ES 2.0 first; desktop GL 2.1 (ES-level shaders with a preamble swap) when ES cannot be had.
    struct Attempt {
        int profile;
        int major, minor;
        bool gles;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 2, 0, true}, {0, 2, 1, false}};
    for (const Attempt& attempt : attempts) {
        setContextAttributes(attrs);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
        if (!view->window_) {
            view->window_ =
                SDL_CreateWindow(viewName.c_str(), x, y, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!view->window_) {
                lastError() = std::string("cannot open a window: ") + SDL_GetError();
                KE_LOG_ERROR("SdlGLView: %s", lastError().c_str());
                return nullptr;
            }
        }
        view->context_ = SDL_GL_CreateContext(view->window_);
        if (view->context_) {
            view->gles_ = attempt.gles;
            break;
        }
        KE_LOG_WARN("SdlGLView: no %s %d.%d context: %s", attempt.gles ? "GL ES" : "GL", attempt.major,
                    attempt.minor, SDL_GetError());
        // SDL picks the GL library when the window is made: a window made for ES cannot take desktop GL.
        SDL_DestroyWindow(view->window_);
        view->window_ = nullptr;
    }
    if (!view->context_) {
        lastError() = "no usable GL context";
        KE_LOG_ERROR("SdlGLView: %s", lastError().c_str());
        return nullptr;
    }
    SDL_GL_MakeCurrent(view->window_, view->context_);
    keepFrameMemory();
    // Vsync when the driver offers it; the loop paces itself either way.
    SDL_GL_SetSwapInterval(1);
    view->renderer_ = GLRenderer::create(view->gles_ ? GLRenderer::Api::GLES2 : GLRenderer::Api::DesktopGL21);
    if (!view->renderer_) {
        lastError() = "the GL renderer did not start";
        return nullptr;
    }
    int stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    if (stencil < attrs.stencilBits) {
        KE_LOG_WARN("SdlGLView: asked for %d stencil bits, got %d", attrs.stencilBits, stencil);
    }
    view->renderer_->setStencilBits(stencil);
    SDL_SetWindowMinimumSize(view->window_, 90, 160);
    view->setKeepsDesignShape(true);
    view->updateDrawableSize();
    KE_LOG_INFO("SdlGLView: '%s' %d x %d, %s, stencil %d", viewName.c_str(), width, height,
                view->gles_ ? "GL ES 2" : "GL 2.1", stencil);
    return view.release();
}

SdlGLView::~SdlGLView() {
    if (renderer_) {
        if (window_ && context_) {
            SDL_GL_MakeCurrent(window_, context_);
        }
        if (Director::getInstance()->getRenderer() == renderer_.get()) {
            Director::getInstance()->setRenderer(nullptr);
        }
        renderer_.reset();
    }
    if (context_) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
}

void SdlGLView::swapBuffers() {
    if (window_) {
        SDL_GL_SwapWindow(window_);
    }
}

void SdlGLView::updateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    setFrameSize(static_cast<float>(w), static_cast<float>(h));
    syncRenderer();
}

void SdlGLView::syncRenderer() {
    if (!renderer_) {
        return;
    }
    renderer_->setTarget(0, static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height));
    renderer_->setViewport(getViewportRect(), getDesignResolutionSize());
}

Vec2 SdlGLView::windowToDesign(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? frameSize_.width / static_cast<float>(ww) : 1.f;
    float sy = wh > 0 ? frameSize_.height / static_cast<float>(wh) : 1.f;
    return frameToDesign(Vec2(x * sx, y * sy));
}

bool SdlGLView::isOnScreen(float x, float y) const {
    Vec2 p = windowToDesign(x, y);
    return p.x >= 0.f && p.y >= 0.f && p.x <= designSize_.width && p.y <= designSize_.height;
}

} // namespace ke
