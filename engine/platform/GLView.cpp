/*
 * Maps the design area onto the frame's pixels and turns frame positions back into design
 * coordinates. Setting a size or the shape rule stores the value, then recomputes screen box,
 * scales and viewport together, so later conversions use one consistent set. New views come from a
 * process-wide factory slot, or are plain headless ones while it is empty.
 */
#include "platform/GLView.h"

#include <algorithm>
#include <cmath>

namespace ke {

namespace {

class HeadlessView : public GLView {
public:
    explicit HeadlessView(const std::string& name) : GLView(name) {}
};

std::function<GLView*(const std::string&)>& factory() {
    static std::function<GLView*(const std::string&)> f;
    return f;
}

GLContextAttrs& contextAttrs() {
    static GLContextAttrs attrs;
    return attrs;
}

} // namespace

GLView::GLView(std::string viewName) : viewName_(std::move(viewName)) {}

GLView* GLView::create(const std::string& viewName) {
    GLView* view = factory() ? factory()(viewName) : new HeadlessView(viewName);
    if (view) {
        // The factory must hand over a view it has not autoreleased itself; a null result is
        // passed on to the caller.
        view->autorelease();
    }
    return view;
}

void GLView::setFactory(std::function<GLView*(const std::string&)> f) {
    factory() = std::move(f);
}

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    contextAttrs() = attrs;
}
GLContextAttrs GLView::getGLContextAttrs() {
    return contextAttrs();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // updateScale divides by the design size, so a bad one leaves the old size and policy in
    // force.
    if (width <= 0.f || height <= 0.f) {
        return;
    }
    designSize_ = Size(width, height);
    policy_ = policy;
    updateScale();
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size(std::max(1.f, width), std::max(1.f, height));
    updateScale();
}

void GLView::setKeepsDesignShape(bool keeps) {
    keepsShape_ = keeps;
    updateScale();
}

void GLView::updateScale() {
    screen_ = Rect(0.f, 0.f, frameSize_.width, frameSize_.height);
    if (keepsShape_) {
        // Whole pixels, so the margins are clean and the picture is not resampled across a seam.
        float fit = std::min(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
        float w = std::max(1.f, std::round(designSize_.width * fit));
        float h = std::max(1.f, std::round(designSize_.height * fit));
        // A frame within a pixel of the design's shape is the screen as it is.
        if (frameSize_.width - w > 1.f || frameSize_.height - h > 1.f) {
            // A 1000 x 1136 frame with a 640 x 1136 design gives fit 1 and a screen 640 wide
            // starting at x 180.
            screen_ = Rect(std::floor((frameSize_.width - w) / 2.f),
                           std::floor((frameSize_.height - h) / 2.f), w, h);
        }
    }
    scaleX_ = screen_.size.width / designSize_.width;
    scaleY_ = screen_.size.height / designSize_.height;
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
    } else if (policy_ == ResolutionPolicy::SHOW_ALL) {
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
    }
    float w = designSize_.width * scaleX_;
    float h = designSize_.height * scaleY_;
    // NO_BORDER can make the origin negative: a 640 x 1136 design in a 1280 x 1136 frame scales by
    // 2, is 2272 high and starts at y -568.
    viewport_ = Rect(screen_.origin.x + (screen_.size.width - w) / 2.f,
                     screen_.origin.y + (screen_.size.height - h) / 2.f, w, h);
}

Vec2 GLView::frameToDesign(const Vec2& p) const {
    float x = (p.x - viewport_.origin.x) / scaleX_;
    // Frame y runs down from the top while the viewport is measured from the bottom, hence the
    // flip.
    float y = (frameSize_.height - p.y - viewport_.origin.y) / scaleY_;
    return {x, y};
}

} // namespace ke
