// The game's native entry points, called by the host application: an advertisement was watched, a purchase
// completed, the text of a localization key, and the app class's background notice.
//
// Each has the shape the host's runtime calls: the host environment pointer, the calling class or object,
// then the arguments. They are exported with C linkage under the names the runtime looks for
// ("Java_" + class path with '/' as '_' + "_" + method). Reports may arrive on any thread: they are handed
// to the engine's main-thread task queue and reach the coin queue at the start of the next frame.
#pragma once

#include "platform/Host.h"

#define KOBAL_NATIVE_EXPORT __attribute__((visibility("default")))

extern "C" {

// Host activity class com/pov/game/KobalActivity (ThirdPartyManager::HOST_ACTIVITY_CLASS).
KOBAL_NATIVE_EXPORT void Java_com_pov_game_KobalActivity_nativeShowAdSucess(ke::HostEnvPtr env,
                                                                            ke::HostObject thiz);
KOBAL_NATIVE_EXPORT void Java_com_pov_game_KobalActivity_nativeIapSuccess(ke::HostEnvPtr env,
                                                                          ke::HostObject thiz,
                                                                          ke::HostString productId);
// A new host string with the key's text in the current language, or the null string for an unknown key.
KOBAL_NATIVE_EXPORT ke::HostString
Java_com_pov_game_KobalActivity_nativeGetLocalizationText(ke::HostEnvPtr env, ke::HostObject thiz,
                                                          ke::HostString key);

// App class com/pov/game/Brindlebrook (ThirdPartyManager::HOST_APP_CLASS): accepted and ignored.
KOBAL_NATIVE_EXPORT void Java_com_pov_game_Brindlebrook_changeBg(ke::HostEnvPtr env, ke::HostObject thiz,
                                                                 ke::HostString text);
}

// The same entry points under their short names, for the desktop host.
inline void nativeShowAdSucess(ke::HostEnvPtr env, ke::HostObject thiz) {
    Java_com_pov_game_KobalActivity_nativeShowAdSucess(env, thiz);
}
inline void nativeIapSuccess(ke::HostEnvPtr env, ke::HostObject thiz, ke::HostString productId) {
    Java_com_pov_game_KobalActivity_nativeIapSuccess(env, thiz, productId);
}
inline ke::HostString nativeGetLocalizationText(ke::HostEnvPtr env, ke::HostObject thiz, ke::HostString key) {
    return Java_com_pov_game_KobalActivity_nativeGetLocalizationText(env, thiz, key);
}
inline void changeBg(ke::HostEnvPtr env, ke::HostObject thiz, ke::HostString text) {
    Java_com_pov_game_Brindlebrook_changeBg(env, thiz, text);
}
