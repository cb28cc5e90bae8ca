// platform/sdl: the desktop window: an SDL2 window with a GL context (GL ES 2.0 through SDL; desktop GL 2.1
// with the same shaders when ES is not available), the context attributes the application asked for
// (GLView::setGLContextAttrs), resizable, and the GL renderer drawing into it. The window's drawable pixels
// are the view's frame size; the design area is mapped onto them by the view's resolution policy.
#pragma once

#include "platform/GLView.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace ke {

class GLRenderer;

class SdlGLView : public GLView {
public:
    static constexpr int kDefaultWidth = 450;
    static constexpr int kDefaultHeight = 800;

    // Starts SDL's video on the display the environment names (X11's DISPLAY, else Wayland's
    // WAYLAND_DISPLAY), or on the driver SDL_VIDEODRIVER asks for; never on a stand-in that shows nothing.
    // False with the reason (the display and SDL's word on it) when there is no display to open a window on.
    static bool initVideo(std::string& whyNot);
    // Opens the window (starting video first). nullptr (logged, and kept in getLastError) when video or a
    // GL context cannot be had.
    static SdlGLView* create(const std::string& viewName, int width = kDefaultWidth,
                             int height = kDefaultHeight);
    // Why the last create() failed.
    static const std::string& getLastError();
    // Makes GLView::create open SDL windows.
    static void installAsFactory();
    ~SdlGLView() override;

    bool isOpenGLReady() const override { return renderer_ != nullptr; }
    void swapBuffers() override;
    void end() override { closeRequested_ = true; }
    bool isCloseRequested() const { return closeRequested_; }

    GLRenderer* getRenderer() const { return renderer_.get(); }
    SDL_Window* getWindow() const { return window_; }
    bool isGLES() const { return gles_; }

    // Reads the drawable size again (after a resize) and points the renderer at the viewport.
    void updateDrawableSize();
    // The renderer follows the view's current design size and viewport (the game may change them).
    void syncRenderer();
    // Window coordinates (points, origin top-left) to design coordinates.
    Vec2 windowToDesign(float x, float y) const;

private:
    explicit SdlGLView(const std::string& viewName);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GLRenderer> renderer_;
    bool gles_ = true;
    bool closeRequested_ = false;
};

} // namespace ke
