/*
 * Brings the game up and pauses or resumes it with the application. Launching needs a view first,
 * then the frame rate and design size, then the services, and last the loading screen, which is
 * put in a scene and run. A missing view or loading screen ends the launch with false.
 */
#include "GameApplication.h"

#include "LoadingLayer.h"
#include "PlayReminder.h"
#include "SoundManager.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "platform/GLView.h"
#include "scene/Director.h"
#include "scene/Scene.h"

void GameApplication::initGLContextAttrs() {
    ke::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    // Colour only: the renderer clips with the scissor, or on a canvas of its own with a stencil.
    attrs.depthBits = 0;
    attrs.stencilBits = 0;
    ke::GLView::setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    ke::Director* director = ke::Director::getInstance();
    ke::GLView* view = director->getOpenGLView();
    // A view already set on the director is kept; one is created only when there is none.
    if (!view) {
        view = ke::GLView::create("My Game");
        if (!view) {
            ke::logAt(ke::LogLevel::Error, "main", "no view could be made: the game cannot start");
            return false;
        }
        director->setOpenGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    view->setDesignResolutionSize(640, 1136, ke::ResolutionPolicy::EXACT_FIT);

    ThirdPartyManager::getInstance()->init();
    PlayReminder::getInstance()->start();

    // Built before the scene, so a failure returns without a scene ever being run.
    ke::Node* first = createFirstScreen();
    if (!first) {
        return false;
    }
    ke::Scene* scene = ke::Scene::create();
    scene->addChild(first);
    director->runWithScene(scene);
    return true;
}

ke::Node* GameApplication::createFirstScreen() {
    LoadingLayer* loading = LoadingLayer::create();
    if (!loading) {
        ke::logAt(ke::LogLevel::Error, "main",
                  "the loading screen could not be built: the game cannot start");
    }
    return loading;
}

// Stops the frame loop and then tells the sound manager; applicationWillEnterForeground reverses
// both in the same order.
void GameApplication::applicationDidEnterBackground() {
    ke::Director::getInstance()->stopAnimation();
    SoundManager::leaveApplication();
}

void GameApplication::applicationWillEnterForeground() {
    ke::log("进入游戏 ==================");
    ke::Director::getInstance()->startAnimation();
    SoundManager::enterApplication();
}
