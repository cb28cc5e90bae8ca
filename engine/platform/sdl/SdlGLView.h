// platform/sdl: the desktop window: an SDL2 window with a GL context (GL ES 2.0 through SDL; desktop GL 2.1
// with the same shaders when ES is not available), the context attributes the application asked for
// (GLView::setGLContextAttrs), resizable, and the GL renderer drawing into it. The window's drawable pixels
// are the view's frame size; the screen keeps the design's shape inside them (GLView::setKeepsDesignShape),
// so a resized or maximised window shows the picture whole and undistorted, with margins in the clear colour
// on two sides, and a press in a margin is no touch. Unless told a size, the window opens as large as the
// display's usable area allows for the design's shape (the design's own size at most), centred in it. A
// click that gives the window the focus also acts.
#pragma once

#include "platform/GLView.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace ke {

class GLRenderer;

class SdlGLView : public GLView {
public:
    // What a window's title bar and frame are assumed to take when the window system does not say.
    static constexpr int kAssumedDecorationHeight = 48;

    // The window size that fits a usable area (w x h, in screen points) for a design of `design`'s shape,
    // leaving room for the decorations: as large as fits, the design's own size at most, at least 64 high.
    static Size fitWindowSize(const Size& usable, const Size& design,
                              int decorationHeight = kAssumedDecorationHeight);

    // Starts SDL's video on the display the environment names (X11's DISPLAY, else Wayland's
    // WAYLAND_DISPLAY), or on the driver SDL_VIDEODRIVER asks for; never on a stand-in that shows nothing.
    // False with the reason (the display and SDL's word on it) when there is no display to open a window on.
    static bool initVideo(std::string& whyNot);
    // The class the desktop knows the windows by (X11's WM_CLASS, Wayland's application id): the name of
    // the program's desktop entry, so that panels and task switchers show its icon and name. Takes effect
    // when video starts; SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS in the environment still win.
    static void setWindowClass(const std::string& name);
    // Opens the window (starting video first), titled `viewName`; a width or height of 0 fits the window to
    // the display (fitWindowSize for the design area 640 x 1136). nullptr (logged, and kept in getLastError)
    // when video or a GL context cannot be had.
    static SdlGLView* create(const std::string& viewName, int width = 0, int height = 0);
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
    // Whether a window point lies on the screen (not in a margin).
    bool isOnScreen(float x, float y) const;

private:
    explicit SdlGLView(const std::string& viewName);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GLRenderer> renderer_;
    bool gles_ = true;
    bool closeRequested_ = false;
};

} // namespace ke
