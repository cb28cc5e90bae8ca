/*
 * Ties the Java host's classes to the C++ game over JNI. registerAll hands the VM the addresses of
 * the game's entry points and of the glue functions at the end. A purchase makes a round trip:
 * Java calls nativeConfirmPurchase with a token, which queues the program's dialog on the main
 * thread and returns; the player's choice later goes through answerPurchase to the static
 * purchaseAnswered of JvmHost with the same token. The dialog is shared state behind dialogMutex,
 * since the thread that asks need not be the one that set it.
 */
#include "KobalNatives.h"

#include "NativeEntryPoints.h"
#include "StartEntry.h"
#include "base/Log.h"
#include "platform/Host.h"
#include "platform/jni/JniHost.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <mutex>
#include <utility>

namespace {

std::mutex dialogMutex;
KobalNatives::PurchaseDialog purchaseDialog;

// The game's entry points take the host's opaque pointers; on a VM those are exactly JNIEnv*, jobject and
// jstring, so the same functions are bound.
template <typename Function> void* native(Function function) {
    // The cast drops the function's type, so the compiler cannot check a function against the JNI
    // signature beside it in the tables; the two must be kept in step by hand.
    return reinterpret_cast<void*>(function);
}

bool bind(JNIEnv* env, const char* classPath, const JNINativeMethod* methods, jint count) {
    jclass owner = env->FindClass(classPath);
    if (ke::JniHost::clearException(env, std::string("finding the class ") + classPath) || !owner) {
        return false;
    }
    jint result = env->RegisterNatives(owner, methods, count);
    // A name or signature the class does not declare leaves a NoSuchMethodError pending, so the
    // exception is cleared whatever the result code says.
    bool bound = !ke::JniHost::clearException(env, std::string("binding the natives of ") + classPath) &&
                 result == JNI_OK;
    env->DeleteLocalRef(owner);
    if (!bound) {
        ke::logAt(ke::LogLevel::Error, "host", "the native methods of %s cannot be bound", classPath);
    }
    return bound;
}

// Hands the player's answer to the Java host, on the calling (main) thread.
void answerPurchase(jlong token, bool confirmed) {
    auto* host = dynamic_cast<ke::JniHost*>(ke::Host::getEnvironment());
    JNIEnv* env = host ? host->currentEnv() : nullptr;
    if (!env) {
        ke::logAt(ke::LogLevel::Error, "host", "a purchase was answered with no Java host installed");
        return;
    }
    jclass owner = env->FindClass(KobalNatives::JVM_HOST_CLASS);
    jmethodID answered = owner ? env->GetStaticMethodID(owner, "purchaseAnswered", "(JZ)V") : nullptr;
    // clearException stands first so that it runs even when the lookup failed; the exception would
    // otherwise stay pending on this thread.
    if (!ke::JniHost::clearException(env, "finding JvmHost.purchaseAnswered") && answered) {
        env->CallStaticVoidMethod(owner, answered, token, confirmed ? JNI_TRUE : JNI_FALSE);
        ke::JniHost::clearException(env, "JvmHost.purchaseAnswered");
    }
    env->DeleteLocalRef(owner);
}

} // namespace

namespace KobalNatives {

bool registerAll(JNIEnv* env) {
    const JNINativeMethod activity[] = {
        {const_cast<char*>("nativeShowAdSucess"), const_cast<char*>("()V"),
         native(&Java_com_pov_game_KobalActivity_nativeShowAdSucess)},
        {const_cast<char*>("nativeIapSuccess"), const_cast<char*>("(Ljava/lang/String;)V"),
         native(&Java_com_pov_game_KobalActivity_nativeIapSuccess)},
        {const_cast<char*>("nativeGetLocalizationText"),
         const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
         native(&Java_com_pov_game_KobalActivity_nativeGetLocalizationText)},
    };
    const JNINativeMethod app[] = {
        {const_cast<char*>("changeBg"), const_cast<char*>("(Ljava/lang/String;)V"),
         native(&Java_com_pov_game_Brindlebrook_changeBg)},
    };
    const JNINativeMethod glue[] = {
        {const_cast<char*>("nativeInit"), const_cast<char*>("()V"),
         native(&Java_com_pov_game_KobalNativeGlue_nativeInit)},
        {const_cast<char*>("nativeLog"), const_cast<char*>("(Ljava/lang/String;)V"),
         native(&Java_com_pov_game_KobalNativeGlue_nativeLog)},
        {const_cast<char*>("nativeConfirmPurchase"), const_cast<char*>("(JLjava/lang/String;)Z"),
         native(&Java_com_pov_game_KobalNativeGlue_nativeConfirmPurchase)},
    };
    // The last argument is the number of rows in each table and must change with it. bind stands
    // left of && below, so a failure in one class does not keep the others from being bound.
    bool ok = bind(env, "com/pov/game/KobalActivity", activity, 3);
    ok = bind(env, "com/pov/game/Brindlebrook", app, 1) && ok;
    return bind(env, GLUE_CLASS, glue, 3) && ok;
}

void setPurchaseDialog(PurchaseDialog dialog) {
    std::lock_guard<std::mutex> lock(dialogMutex);
    purchaseDialog = std::move(dialog);
}

} // namespace KobalNatives

extern "C" {

void Java_com_pov_game_KobalNativeGlue_nativeInit(JNIEnv* env, jclass cls) {
    kobal_app_init(reinterpret_cast<ke::HostEnvPtr>(env), reinterpret_cast<ke::HostObject>(cls));
}

void Java_com_pov_game_KobalNativeGlue_nativeLog(JNIEnv* env, jclass /*cls*/, jstring line) {
    std::optional<std::string> text = ke::JniHost::stringText(env, line);
    // The line goes in as an argument, not as the format, so a percent sign in Java's text is
    // printed as it is.
    ke::logAt(ke::LogLevel::Info, "host", "%s", text ? text->c_str() : "(null)");
}

jboolean Java_com_pov_game_KobalNativeGlue_nativeConfirmPurchase(JNIEnv* env, jclass /*cls*/, jlong token,
                                                                 jstring productId) {
    KobalNatives::PurchaseDialog dialog;
    {
        std::lock_guard<std::mutex> lock(dialogMutex);
        // A copy is queued, so a later setPurchaseDialog does not change a request already
        // accepted.
        dialog = purchaseDialog;
    }
    std::optional<std::string> id = ke::JniHost::stringText(env, productId);
    // False means no answer will follow through purchaseAnswered; true further down means only
    // that the dialog is queued, not that anything was bought.
    if (!dialog || !id) {
        return JNI_FALSE;
    }
    // The dialog is part of the scene: it opens on the main thread, whichever thread asked.
    ke::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [dialog, token, id = std::move(*id)] {
            dialog(id, [token](bool confirmed) { answerPurchase(token, confirmed); });
        });
    return JNI_TRUE;
}
}
