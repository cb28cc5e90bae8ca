#include "StartEntry.h"

#include "GameApplication.h"
#include "ScreenLoader.h"
#include "base/Log.h"

#include <memory>

extern "C" void kobal_app_init(ke::HostEnvPtr /*env*/, ke::HostObject /*thiz*/) {
    static std::unique_ptr<GameApplication> app;
    ke::logAt(ke::LogLevel::Debug, "main", "kobal_app_init: starting the game");
    if (!app) {
        app = std::make_unique<GameApplication>(); // the engine finds it as the running application
        // The loading screen's pictures decode on worker threads while the window and its GL open.
        ScreenLoader::preload(ScreenLoader::Screen::Loading);
    }
}
