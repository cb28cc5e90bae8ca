// The application object: the engine calls it when the graphics context is set up, when launch has
// finished, and when the game goes to the background and comes back.
#pragma once

#include "platform/Application.h"

class GameApplication : public ke::Application {
public:
    GameApplication() = default;
    ~GameApplication() override = default;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
