/*
 * Calls static methods of the host application by class path, method name and signature. Each call
 * resolves its method through the engine's host interface and reaches the environment only when
 * the look-up gave a valid method; no found method is kept for the next call. The void variants
 * differ only in the argument list they build and share one helper, while the boolean one has a
 * result to hand back.
 */
#include "AndroidFunctionHelper.h"

#include "platform/Host.h"

namespace {

// Looks the method up and calls it when found.
void callVoid(const char* className, const char* methodName, const char* signature,
              const ke::HostArgs& args) {
    // A null name becomes an empty string, so the look-up gets a real pointer for each part.
    ke::HostMethod method = ke::Host::findStaticMethod(
        className ? className : "", methodName ? methodName : "", signature ? signature : "");
    if (!method.valid()) {
        return;
    }
    ke::Host::getEnvironment()->callStaticVoidMethod(method, args);
}

} // namespace

AndroidFunctionHelper* AndroidFunctionHelper::sharedAndroidFunctionHelper() {
    static AndroidFunctionHelper* instance = new AndroidFunctionHelper();
    return instance;
}

void AndroidFunctionHelper::useFunction(const char* className, const char* methodName,
                                        const char* signature) {
    callVoid(className, methodName, signature, {});
}

bool AndroidFunctionHelper::useFunctionWithBoolReturn(const char* className, const char* methodName,
                                                      const char* signature) {
    ke::HostMethod method = ke::Host::findStaticMethod(
        className ? className : "", methodName ? methodName : "", signature ? signature : "");
    if (!method.valid()) {
        // Callers cannot tell this false from a host method that answered false.
        return false;
    }
    return ke::Host::getEnvironment()->callStaticBooleanMethod(method, {});
}

void AndroidFunctionHelper::useFunction(const char* className, const char* methodName, const char* signature,
                                        int value) {
    callVoid(className, methodName, signature, {ke::HostArg::ofInt(value)});
}

void AndroidFunctionHelper::useFunction(const char* className, const char* methodName, const char* signature,
                                        const char* text) {
    callVoid(className, methodName, signature, {ke::HostArg::ofString(text)});
}
