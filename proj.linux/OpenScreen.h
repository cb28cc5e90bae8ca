// `kobal-slots --open NAME`: the game started straight into one piece, for a developer to look at.
//
// OpenApplication launches as the game does, with one change: its first screen. It starts the services
// the loading screen starts (LoadingLayer::startServices) and, instead of the loading screen, shows
// OpenScreen: a plain machine screen on BaseLayer (the line slot's kind, so a mega win's news names the
// 777) that puts the target's piece on itself as soon as it has entered. A target with a screen of its
// own (the lobby's pieces) starts on that screen instead, and its piece goes on in the first frame.
// Everything after that is the game's own: the pop-ups close and pay as they do in play, and the save
// they change is the one in the data directory.
#pragma once

#include "BaseLayer.h"
#include "GameApplication.h"
#include "OpenTarget.h"

class OpenScreen : public BaseLayer {
public:
    static OpenScreen* create(const OpenRequest& request);

    using BaseLayer::init;
    bool init(const OpenRequest& request);
    void onEnterTransitionDidFinish() override;
    const char* getTypeName() const override { return "OpenScreen"; }

private:
    OpenRequest request_;
    bool opened_ = false; // the piece is put on once, on the first entry
};

class OpenApplication : public GameApplication {
public:
    explicit OpenApplication(OpenRequest request) : request_(std::move(request)) {}

protected:
    ke::Node* createFirstScreen() override;

private:
    OpenRequest request_;
};
