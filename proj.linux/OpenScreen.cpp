#include "OpenScreen.h"

#include "Kobal_Sqlite.h"
#include "LocalizationReader.h"
#include "SoundManager.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "io/UserDefault.h"
#include "platform/GLView.h"
#include "scene/Director.h"
#include "scene/Scene.h"

OpenScreen* OpenScreen::create(const OpenRequest& request) {
    return ke::createRef<OpenScreen>(request);
}

bool OpenScreen::init(const OpenRequest& request) {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = GAME_LINE;
    request_ = request;
    return true;
}

void OpenScreen::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    if (!opened_ && request_.target) {
        opened_ = true;
        ke::logAt(ke::LogLevel::Info, "main", "--open %s: showing %s, without the loading screen",
                  request_.text.c_str(), request_.target->name);
        request_.target->open(*this, request_.value);
    }
}

void OpenApplication::startServices() {
    Kobal_Sqlite::getInstance()->init();
    LocalizationReader::getInstance()->init();
    SoundManager::init();
    ke::UserDefault::getInstance()->setBoolForKey("key_777", true);
}

bool OpenApplication::applicationDidFinishLaunching() {
    // The game's own launch, with this screen in place of the loading screen.
    ke::Director* director = ke::Director::getInstance();
    ke::GLView* view = director->getOpenGLView();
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

    startServices();
    OpenScreen* screen = OpenScreen::create(request_);
    if (!screen) {
        ke::logAt(ke::LogLevel::Error, "main", "--open %s: the screen could not be built",
                  request_.text.c_str());
        return false;
    }
    ke::Scene* scene = ke::Scene::create();
    scene->addChild(screen);
    director->runWithScene(scene);
    return true;
}
