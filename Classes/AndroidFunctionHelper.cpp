/*
 * Forwards calls to static host methods through the engine's host interface, one look-up per call
 * with nothing cached. The void overloads differ only in the argument list they hand to callVoid,
 * while the boolean call does its own look-up because it must pass the host's answer back.
 */
#include "AndroidFunctionHelper.h"

#include "platform/Host.h"

namespace {

// Looks the method up and calls it when found; false when it is not found.
bool callVoid(const char* className, const char* methodName, const char* signature,
              const ke::HostArgs& args) {
    // Null names are looked up as empty strings, so the look-up is never handed a null pointer.
    ke::HostMethod method = ke::Host::findStaticMethod(
        className ? className : "", methodName ? methodName : "", signature ? signature : "");
    if (!method.valid()) {
        return false;
    }
    ke::Host::getEnvironment()->callStaticVoidMethod(method, args);
    return true;
}

} // namespace

AndroidFunctionHelper* AndroidFunctionHelper::sharedAndroidFunctionHelper() {
    // Built on the first call and kept from then on; the language guarantees that this
    // initialisation runs once.
    static AndroidFunctionHelper* instance = new AndroidFunctionHelper();
    return instance;
}

bool AndroidFunctionHelper::useFunction(const char* className, const char* methodName,
                                        const char* signature) {
    return callVoid(className, methodName, signature, {});
}

bool AndroidFunctionHelper::useFunctionWithBoolReturn(const char* className, const char* methodName,
                                                      const char* signature) {
    ke::HostMethod method = ke::Host::findStaticMethod(
        className ? className : "", methodName ? methodName : "", signature ? signature : "");
    if (!method.valid()) {
        return false;
    }
    // A false from here is the host's own answer, so a caller cannot tell it from a failed
    // look-up.
    return ke::Host::getEnvironment()->callStaticBooleanMethod(method, {});
}

bool AndroidFunctionHelper::useFunction(const char* className, const char* methodName, const char* signature,
                                        int value) {
    return callVoid(className, methodName, signature, {ke::HostArg::ofInt(value)});
}

bool AndroidFunctionHelper::useFunction(const char* className, const char* methodName, const char* signature,
                                        const char* text) {
    return callVoid(className, methodName, signature, {ke::HostArg::ofString(text)});
}
