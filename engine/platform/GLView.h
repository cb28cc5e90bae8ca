// platform: the view: the window (or offscreen surface) the game draws into, and the mapping between its
// pixels and the design area. With the exact-fit policy the design area fills the whole screen, x and y
// scaled independently. The screen is the whole frame, as on a phone; a view that keeps the design's shape
// (a desktop window of any size) takes as its screen the largest box of the design's shape centred in the
// frame, and leaves the rest of the frame as margins.
#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"

#include <functional>
#include <string>

namespace ke {

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL };

struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 0;
    int stencilBits = 0;
};

class GLView : public Ref {
public:
    // Makes a view through the installed factory: the window backend in the program, a headless view
    // (no drawing, frame size = design size) when none is installed.
    static GLView* create(const std::string& viewName);
    static void setFactory(std::function<GLView*(const std::string&)> factory);

    // Asked for before the view is made.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    const std::string& getViewName() const { return viewName_; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // Size of the drawable in pixels.
    virtual void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The part of the frame, in pixels, the design area is drawn into.
    Rect getViewportRect() const { return viewport_; }
    // Whether the screen keeps the design's shape inside the frame (margins around it), or is the frame.
    void setKeepsDesignShape(bool keeps);
    bool keepsDesignShape() const { return keepsShape_; }
    // The part of the frame that is the screen (the whole frame unless the design's shape is kept).
    Rect getScreenRect() const { return screen_; }
    // A pixel position with the origin at the top-left of the frame to design coordinates.
    Vec2 frameToDesign(const Vec2& framePoint) const;

    virtual bool isOpenGLReady() const { return false; }
    virtual void swapBuffers() {}
    // Closes the window; the program's loop ends.
    virtual void end() {}

protected:
    explicit GLView(std::string viewName);
    void updateScale();

    std::string viewName_;
    Size designSize_{640.f, 1136.f};
    Size frameSize_{640.f, 1136.f};
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    Rect viewport_{0.f, 0.f, 640.f, 1136.f};
    Rect screen_{0.f, 0.f, 640.f, 1136.f};
    bool keepsShape_ = false;
};

} // namespace ke
