// scene: the director runs the frame loop of the one running scene.
//
// One frame (mainLoop): tasks queued for the main thread run; if the animation loop is on, the
// scheduler advances (actions first, then per-frame updates, then timers) and the scene is drawn; then a
// pending scene replacement takes effect (the old scene leaves and is released) and the autorelease pool
// is drained. stopAnimation() stops scheduling and drawing until startAnimation().
//
// Drawing: a window draws every frame. A headless run draws only the frames something looks at
// (FrameDrawing::WhenAsked): the frame is simulated all the same (tasks, actions, updates, timers, input,
// scene replacement) but drawn only when a draw was asked for (requestDraw(), which a screen capture
// does); drawFrame() draws the scene as it stands, for a screenshot or a pixel read.
#pragma once

#include "base/Geometry.h"

#include <cstdint>
#include <memory>

namespace ke {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;

class Director {
public:
    static Director* getInstance();

    // The first scene starts at once; later calls replace the running scene.
    void runWithScene(Scene* scene);
    // Takes effect at the end of the current frame; the last request of a frame wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }

    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool show) { displayStats_ = show; }
    bool isDisplayStats() const { return displayStats_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Asks the program to end: the platform loop stops after the current frame.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    enum class FrameDrawing { EveryFrame, WhenAsked };
    // One frame of dt seconds.
    void mainLoop(float dt, FrameDrawing drawing = FrameDrawing::EveryFrame);
    // Whether the last frame run was to be drawn whatever happened (a window), not only when asked.
    bool drawsEveryFrame() const { return drawsEveryFrame_; }
    // The next frame is drawn whatever its FrameDrawing.
    void requestDraw() { drawRequested_ = true; }
    bool isDrawRequested() const { return drawRequested_; }
    // Draws the running scene as it stands now, with no time passing. False when there is no renderer or
    // no running scene.
    bool drawFrame();
    // Whether the last frame drawn shows the scene as it stands: false once a frame has run undrawn.
    bool isDrawnUpToDate() const { return drawnUpToDate_; }
    unsigned int getTotalFrames() const { return totalFrames_; }
    // Time the scheduler has advanced, in seconds (the virtual clock of headless runs).
    double getTotalTime() const { return totalTime_; }

    // The design area. Until a view sets it, 640 x 1136.
    Size getWinSize() const;
    Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    Size getVisibleSize() const { return getWinSize(); }

    // The director keeps a reference to its view.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return view_; }
    // The renderer that draws frames; none means headless (nothing is drawn).
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    // Ends the running scene, drops every timer, action and listener and drains the pool, leaving the
    // director as new (view and renderer are kept). For tests and for shutting down.
    void reset();

private:
    Director();
    void setNextScene();
    void endRunningScene();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    GLView* view_ = nullptr;
    Renderer* renderer_ = nullptr;
    double animationInterval_ = 1.0 / 60.0;
    double totalTime_ = 0;
    unsigned int totalFrames_ = 0;
    bool displayStats_ = false;
    bool animating_ = true;
    bool endRequested_ = false;
    bool drawsEveryFrame_ = true;
    bool drawRequested_ = false;
    bool drawnUpToDate_ = false;
};

} // namespace ke
