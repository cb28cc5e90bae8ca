// The native methods of the Java host's classes, bound with RegisterNatives: the game's entry points on
// com/pov/game/KobalActivity and com/pov/game/Brindlebrook, and the platform glue's own on
// com/pov/game/KobalNativeGlue (the start entry, the log, the purchase dialog).
//
// The library binds them in its JNI_OnLoad; the program that starts a VM itself binds them once the classes
// can be found. Either way the same functions answer, so a method bound by its exported name and one bound
// here behave alike.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

namespace KobalNatives {

// The glue class that declares the start entry, the log and the purchase dialog.
constexpr const char* GLUE_CLASS = "com/pov/game/KobalNativeGlue";
// The Java host's own class, which takes the answer to a purchase dialog.
constexpr const char* JVM_HOST_CLASS = "com/pov/game/JvmHost";

// Binds every native method of the three classes. False when a class or a method is missing (the VM's
// exception is cleared and logged).
bool registerAll(JNIEnv* env);

// Shows the program's purchase dialog for `productId` and calls `answer` (on the main thread) once the
// player has chosen. Not set: the Java host confirms on its own.
using PurchaseDialog = std::function<void(const std::string& productId, std::function<void(bool)> answer)>;
void setPurchaseDialog(PurchaseDialog dialog);

} // namespace KobalNatives

// The glue's natives under their exported names.
extern "C" {
__attribute__((visibility("default"))) void Java_com_pov_game_KobalNativeGlue_nativeInit(JNIEnv* env,
                                                                                         jclass cls);
__attribute__((visibility("default"))) void
Java_com_pov_game_KobalNativeGlue_nativeLog(JNIEnv* env, jclass cls, jstring line);
__attribute__((visibility("default"))) jboolean
Java_com_pov_game_KobalNativeGlue_nativeConfirmPurchase(JNIEnv* env, jclass cls, jlong token,
                                                        jstring productId);
}
