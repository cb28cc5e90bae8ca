/*
 * Bridges the page's storage callbacks to the engine. mount() stores the callback and then calls
 * the page, which answers through kobal_web_storage_loaded(); later kobal_web_storage_synced()
 * calls update the counters and the pending flag that the query functions read.
 */
#include "platform/web/WebStorage.h"

#include "base/Log.h"

#include <emscripten.h>

#include <utility>

namespace ke {

namespace {

std::function<void(bool)>& readyCallback() {
    static std::function<void(bool)> callback;
    return callback;
}

int syncsDone = 0;
int syncsFailed = 0;
bool pending = false;

} // namespace

} // namespace ke

extern "C" {

EMSCRIPTEN_KEEPALIVE void kobal_web_storage_loaded(int ok) {
    if (!ok) {
        ke::logAt(ke::LogLevel::Error, "web", "the saved game could not be read from the browser's storage");
    }
    // The stored callback is moved out and cleared before it runs, so a second report finds
    // nothing to call, and a callback that mounts again does not have its new callback wiped.
    std::function<void(bool)> ready = std::move(ke::readyCallback());
    ke::readyCallback() = nullptr;
    if (ready) {
        ready(ok != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void kobal_web_storage_synced(int ok, int stillPending) {
    ke::pending = stillPending != 0;
    if (ok) {
        ++ke::syncsDone;
    } else {
        ++ke::syncsFailed;
        ke::logAt(ke::LogLevel::Error, "web", "the game could not be saved to the browser's storage");
    }
}

} // extern "C"

// The page's side (WebStorage.js): mounts, loads and keeps the folder in IndexedDB.
extern "C" void kobal_web_storage_mount(const char* folder);

namespace ke {

namespace WebStorage {

void mount(const std::string& folder, std::function<void(bool ok)> ready) {
    // Stored before the page is called, so a load report finds it however early it comes.
    readyCallback() = std::move(ready);
    kobal_web_storage_mount(folder.c_str());
}

int completedSyncs() {
    return syncsDone;
}

int failedSyncs() {
    return syncsFailed;
}

bool syncPending() {
    return pending;
}

} // namespace WebStorage

} // namespace ke
