// The application object: the engine calls it when the graphics context is set up, when launch has
// finished, and when the game goes to the background and comes back.
//
// Launch: the view (made if the platform has none), 60 frames a second, the 640 x 1136 design resolution,
// the host told the game has started, then a scene holding the first screen.
#pragma once

#include "platform/Application.h"

namespace ke {
class Node;
}

class GameApplication : public ke::Application {
public:
    GameApplication() = default;
    ~GameApplication() override = default;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

protected:
    // The screen the game starts on: the loading screen. nullptr (logged by the maker) stops the launch.
    virtual ke::Node* createFirstScreen();
};
