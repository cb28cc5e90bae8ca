/*
 * Starts the program on one chosen piece, along one of two routes. A target with a makeScreen gets
 * that screen and a one-shot task that opens the piece; any other gets an OpenScreen, which opens
 * it once its entry transition has finished. Both routes end in openPiece, after startServices has
 * run.
 */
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

namespace {

void openPiece(BaseLayer& screen, const OpenRequest& request) {
    ke::logAt(ke::LogLevel::Info, "main", "--open %s: showing %s, without the loading screen",
              request.text.c_str(), request.target->name);
    request.target->open(screen, request.value);
}

} // namespace

void OpenScreen::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    if (!opened_ && request_.target) {
        // Set before the piece goes on, so that entering the screen again does not add a second
        // one.
        opened_ = true;
        openPiece(*this, request_);
    }
}

ke::Node* OpenApplication::createFirstScreen() {
    LoadingLayer::startServices();
    if (request_.target && request_.target->makeScreen) {
        // A screen of the game's own: the piece goes on it in its first frame, once it has entered as
        // it does in play.
        BaseLayer* screen = request_.target->makeScreen();
        if (!screen) {
            ke::logAt(ke::LogLevel::Error, "main", "--open %s: the screen could not be built",
                      request_.text.c_str());
            return nullptr;
        }
        const OpenRequest request = request_;
        // The task carries its own copy of the request, so it does not depend on this object when
        // it runs.
        screen->scheduleOnce([screen, request](float) { openPiece(*screen, request); }, 0.f, "open_piece");
        return screen;
    }
    OpenScreen* screen = OpenScreen::create(request_);
    if (!screen) {
        ke::logAt(ke::LogLevel::Error, "main", "--open %s: the screen could not be built",
                  request_.text.c_str());
    }
    return screen;
}
