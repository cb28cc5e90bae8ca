/*
 * Receives the host runtime's calls and turns them into engine work. The two reports read what
 * they need on the calling thread, then queue a task that inserts the event on the main thread.
 * The localization lookup is answered at once on the calling thread, since its caller takes the
 * text as the return value.
 */
#include "NativeEntryPoints.h"

#include "LocalizationReader.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <optional>
#include <string>

namespace {

std::optional<std::string> hostStringText(ke::HostEnvPtr env, ke::HostString str) {
    ke::HostEnvironment* host = ke::Host::getEnvironment();
    if (!host) {
        ke::log("native entry point called with no host installed");
        return std::nullopt;
    }
    return host->getStringUTFChars(env, str);
}

// The coin queue has no lock: every report is appended on the main thread.
void onMainThread(std::function<void()> task) {
    ke::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(task));
}

} // namespace

extern "C" {

void Java_com_pov_game_KobalActivity_nativeShowAdSucess(ke::HostEnvPtr /*env*/, ke::HostObject /*thiz*/) {
    onMainThread([] { ThirdPartyManager::getInstance()->insertEvent(EVENT_AD_SUCCESS, 0); });
}

void Java_com_pov_game_KobalActivity_nativeIapSuccess(ke::HostEnvPtr env, ke::HostObject /*thiz*/,
                                                      ke::HostString productId) {
    std::optional<std::string> id = hostStringText(env, productId);
    if (!id) {
        ke::log("nativeIapSuccess without a product id");
        return;
    }
    // The task runs after this function has handed it over, so it owns its copy of the id and
    // touches neither env nor the host's string.
    onMainThread([id = std::move(*id)] { ThirdPartyManager::getInstance()->insertEvent(id.c_str()); });
}

ke::HostString Java_com_pov_game_KobalActivity_nativeGetLocalizationText(ke::HostEnvPtr env,
                                                                         ke::HostObject /*thiz*/,
                                                                         ke::HostString key) {
    std::optional<std::string> name = hostStringText(env, key);
    if (!name) {
        return nullptr;
    }
    // The reader is read-only once the loading screen has initialised it, so any thread may look up.
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML(name->c_str());
    if (!text) {
        return nullptr;
    }
    // The environment is used without a null check because a name was obtained above, and
    // hostStringText gives one only when a host is installed.
    return ke::Host::getEnvironment()->newStringUTF(env, text);
}

void Java_com_pov_game_Brindlebrook_changeBg(ke::HostEnvPtr env, ke::HostObject /*thiz*/,
                                             ke::HostString text) {
    (void)hostStringText(env, text);
}
}
