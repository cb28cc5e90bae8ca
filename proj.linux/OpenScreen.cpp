#include "OpenScreen.h"

#include "LoadingLayer.h"
#include "base/Log.h"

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

ke::Node* OpenApplication::createFirstScreen() {
    LoadingLayer::startServices();
    OpenScreen* screen = OpenScreen::create(request_);
    if (!screen) {
        ke::logAt(ke::LogLevel::Error, "main", "--open %s: the screen could not be built",
                  request_.text.c_str());
    }
    return screen;
}
