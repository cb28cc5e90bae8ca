/*
 * Drives the director frame by frame on virtual time and feeds touches and keys straight into the
 * engine's input objects. Every way of passing time comes down to stepOne, which runs the hooks
 * around the main loop and adds the frame's seconds to the clock. launch comes first, since it
 * sees that the director has a view and remembers the application for the background calls.
 */
#include "platform/HeadlessRunner.h"

#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/TouchInput.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/QuitSignal.h"

#include <cmath>

namespace ke {

HeadlessRunner::HeadlessRunner(float frameSeconds) : dt_(frameSeconds > 0.f ? frameSeconds : 1.f / 60.f) {}

bool HeadlessRunner::launch(Application& app) {
    // Kept without ownership, so the application must outlive later background and foreground
    // calls.
    app_ = &app;
    app.initGLContextAttrs();
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        director->setOpenGLView(GLView::create("headless"));
    }
    return app.applicationDidFinishLaunching();
}

bool HeadlessRunner::isStopped() const {
    return QuitSignal::received() != 0;
}

bool HeadlessRunner::stepOne() {
    // Checked before each frame; the false return also breaks the loops in step and advance.
    if (isStopped()) {
        Director::getInstance()->end();
        return false;
    }
    if (beforeFrame_) {
        beforeFrame_();
    }
    Director::getInstance()->mainLoop(dt_, drawing_);
    time_ += dt_;
    if (afterFrame_) {
        afterFrame_();
    }
    return true;
}

void HeadlessRunner::step(int frames) {
    for (int i = 0; i < frames && stepOne(); ++i) {
    }
}

void HeadlessRunner::advance(double seconds) {
    if (!std::isfinite(seconds)) {
        KE_LOG_ERROR("HeadlessRunner: cannot advance by %f seconds", seconds);
        return;
    }
    if (seconds <= 0) {
        return;
    }
    // The small tolerance absorbs float error: 0.02 is stored slightly low, so 0.1 / dt_ comes to
    // about 5.0000001, which would otherwise round up to 6 frames.
    double frames = std::ceil(seconds / dt_ - 1e-6);
    for (double i = 0; i < frames && stepOne(); ++i) {
    }
}

void HeadlessRunner::touchDown(const Vec2& location, int id) {
    TouchInput::getInstance().began(id, location);
}
void HeadlessRunner::touchMove(const Vec2& location, int id) {
    TouchInput::getInstance().moved(id, location);
}
void HeadlessRunner::touchUp(const Vec2& location, int id) {
    TouchInput::getInstance().ended(id, location);
}
void HeadlessRunner::touchCancel(const Vec2& location, int id) {
    TouchInput::getInstance().cancelled(id, location);
}

void HeadlessRunner::tap(const Vec2& location) {
    touchDown(location);
    step();
    touchUp(location);
    step();
}

void HeadlessRunner::drag(const Vec2& from, const Vec2& to, double seconds) {
    touchDown(from);
    // At least one frame, so a drag of zero seconds still moves. With 3 frames t is 1/3, 2/3 and
    // 1, so the last move lands on `to` before the finger lifts.
    auto frames = std::max(1, static_cast<int>(std::ceil(seconds / dt_ - 1e-6)));
    for (int i = 1; i <= frames; ++i) {
        step();
        float t = static_cast<float>(i) / static_cast<float>(frames);
        touchMove(from + (to - from) * t);
    }
    touchUp(to);
    step();
}

void HeadlessRunner::keyDown(EventKeyboard::KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, true);
}

void HeadlessRunner::keyUp(EventKeyboard::KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, false);
}

void HeadlessRunner::key(EventKeyboard::KeyCode key) {
    keyDown(key);
    step();
    keyUp(key);
    step();
}

void HeadlessRunner::enterBackground() {
    // Touches are cancelled before the application hears of the background, and even when none was
    // launched.
    TouchInput::getInstance().cancelAll();
    if (app_) {
        app_->applicationDidEnterBackground();
    }
}

void HeadlessRunner::enterForeground() {
    if (app_) {
        app_->applicationWillEnterForeground();
    }
}

} // namespace ke
