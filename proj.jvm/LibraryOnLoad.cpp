// The game's library as a Java host loads it (System.loadLibrary("kobalslots")): the VM calls JNI_OnLoad,
// which makes the VM the game's host and binds every native method. The methods are also exported under
// their JNI names, so a host that skips RegisterNatives finds them too.
#include "KobalNatives.h"
#include "base/Log.h"
#include "platform/Host.h"
#include "platform/jni/JniHost.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    ke::Host::setEnvironment(std::make_unique<ke::JniHost>(vm));
    if (!KobalNatives::registerAll(env)) {
        ke::logAt(ke::LogLevel::Error, "host", "libkobalslots: some native methods are not bound");
    }
    return JNI_VERSION_1_6;
}
