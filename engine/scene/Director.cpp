/*
 * Runs the program's frames and switches from one scene to the next. mainLoop moves time forward
 * and draws, then swaps in the scene waiting in nextScene_, so the old scene still gets its
 * updates and its draw in that frame. runningScene_ and nextScene_ each hold one reference, given
 * back when the scene ends or a later request displaces it.
 */
#include "scene/Director.h"

#include "render/TextureCache.h"

#include "action/ActionManager.h"
#include "base/Log.h"
#include "base/Ref.h"
#include "input/EventDispatcher.h"
#include "input/TouchInput.h"
#include "platform/GLView.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"
#include "scene/Scene.h"
#include "schedule/Scheduler.h"

namespace ke {

// Created on first use and never deleted, so no destructor runs at program exit.
Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()), actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size(640.f, 1136.f);
}

void Director::setOpenGLView(GLView* view) {
    if (view == view_) {
        return;
    }
    if (view) {
        view->retain();
    }
    if (view_) {
        view_->release();
    }
    view_ = view;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        KE_LOG_ERROR("runWithScene: no scene");
        return;
    }
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        KE_LOG_ERROR("replaceScene: no scene");
        return;
    }
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // Retained before the release below, so asking twice for the same scene in a frame cannot free
    // it in between.
    scene->retain();
    if (nextScene_) {
        nextScene_->release();
    }
    nextScene_ = scene;
}

void Director::endRunningScene() {
    if (Scene* old = runningScene_) {
        runningScene_ = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release(); // its nodes go with it
    }
}

void Director::setNextScene() {
    // The reference taken by replaceScene passes to runningScene_, hence no retain here. As
    // nextScene_ is emptied first, a replacement requested from onEnter stays queued for the next
    // frame.
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    endRunningScene();
    runningScene_ = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

bool Director::drawFrame() {
    if (!renderer_ || !runningScene_) {
        return false;
    }
    // Cleared before the visit, so a request made while drawing holds for a later frame.
    drawRequested_ = false;
    renderer_->beginFrame();
    runningScene_->visit(renderer_, AffineTransform::IDENTITY);
    renderer_->endFrame();
    drawnUpToDate_ = true;
    return true;
}

void Director::mainLoop(float dt, FrameDrawing drawing) {
    scheduler_->runFunctionsToBePerformed(); // a task may ask for this frame to be drawn (a capture)
    drawsEveryFrame_ = drawing == FrameDrawing::EveryFrame;
    // Pictures decoded ahead become textures; a window uploads one of them a frame, ahead of its draw.
    TextureCache::getInstance()->update(drawsEveryFrame_ ? renderer_ : nullptr);
    if (animating_) {
        totalTime_ += dt;
        ++totalFrames_;
        actionManager_->update(dt);
        scheduler_->update(dt);
        // An undrawn frame still counts: three WhenAsked frames of 0.5 s with no request add 3 to
        // totalFrames_ and 1.5 to totalTime_.
        if (drawing == FrameDrawing::EveryFrame || drawRequested_) {
            drawFrame();
        } else {
            drawnUpToDate_ = false;
        }
    }
    // Outside the animating_ test, so scenes can be replaced while the animation is stopped.
    if (nextScene_) {
        setNextScene();
    }
    AutoreleasePool::getInstance().clear();
}

void Director::reset() {
    TouchInput::getInstance().clear();
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    endRunningScene();
    AutoreleasePool::getInstance().clear();
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    scheduler_->discardPendingFunctions();
    eventDispatcher_->removeAllEventListeners();
    // Drained again for whatever was autoreleased while actions, timers and listeners were
    // dropped.
    AutoreleasePool::getInstance().clear();
    totalTime_ = 0;
    totalFrames_ = 0;
    animating_ = true;
    endRequested_ = false;
    drawRequested_ = false;
    drawnUpToDate_ = false;
    displayStats_ = false;
    animationInterval_ = 1.0 / 60.0;
}

} // namespace ke
