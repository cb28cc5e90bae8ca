// platform: runs the engine without a window on a virtual clock: fixed frames of dt seconds, as fast as the
// machine allows, with touches and keys injected in design coordinates. Tests use it and the program
// offers it as --headless.
//
// It draws every frame unless told to draw only the frames something looks at (setFrameDrawing, see
// Director): the program's headless runs do, so long runs go at the speed of the simulation.
// A quit signal (QuitSignal) ends the run: no frame is stepped after it, and the director is asked to end.
#pragma once

#include <functional>
#include <utility>

#include "base/Geometry.h"
#include "input/Event.h"
#include "scene/Director.h"

namespace ke {

class Application;

class HeadlessRunner {
public:
    explicit HeadlessRunner(float frameSeconds = 1.f / 60.f);

    // Launches an application: context attributes, then launch finished. A view (headless unless a
    // factory is installed) is made when the application has not set one.
    bool launch(Application& app);

    float getFrameSeconds() const { return dt_; }
    void setFrameSeconds(float dt) { dt_ = dt; }

    // Called around every frame the runner steps: `before` just before it runs, `after` once its time has
    // passed (time() includes it); for keeping a device's clock in step with the virtual one.
    void setFrameHooks(std::function<void()> before, std::function<void()> after) {
        beforeFrame_ = std::move(before);
        afterFrame_ = std::move(after);
    }

    void setFrameDrawing(Director::FrameDrawing drawing) { drawing_ = drawing; }
    Director::FrameDrawing getFrameDrawing() const { return drawing_; }

    void step(int frames = 1);
    // Steps whole frames until at least `seconds` of virtual time have passed. Nothing happens for a time
    // that is not a finite number (logged) or not positive.
    void advance(double seconds);
    // A quit signal ended the run.
    bool isStopped() const;
    // Virtual time stepped by this runner.
    double time() const { return time_; }

    void touchDown(const Vec2& location, int id = 0);
    void touchMove(const Vec2& location, int id = 0);
    void touchUp(const Vec2& location, int id = 0);
    void touchCancel(const Vec2& location, int id = 0);
    // Down and up at one point, one frame apart.
    void tap(const Vec2& location);
    // Down at `from`, moves every frame along the line for `seconds`, up at `to`.
    void drag(const Vec2& from, const Vec2& to, double seconds);

    void keyDown(EventKeyboard::KeyCode key);
    void keyUp(EventKeyboard::KeyCode key);
    void key(EventKeyboard::KeyCode key); // press and release

    // The platform's background and foreground notifications, sent to the launched application.
    void enterBackground();
    void enterForeground();

private:
    bool stepOne();

    float dt_;
    Director::FrameDrawing drawing_ = Director::FrameDrawing::EveryFrame;
    double time_ = 0;
    Application* app_ = nullptr;
    std::function<void()> beforeFrame_;
    std::function<void()> afterFrame_;
};

} // namespace ke
