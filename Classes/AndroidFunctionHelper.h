// The game's calls into the host application: static methods of a host class, found by class path,
// method name and type signature through the engine's host interface.
#pragma once

class AndroidFunctionHelper {
public:
    static AndroidFunctionHelper* sharedAndroidFunctionHelper();

    // Each call first looks the method up; when the look-up fails (logged by the engine) nothing else
    // happens. The void calls answer whether the method was found and called.
    bool useFunction(const char* className, const char* methodName, const char* signature);
    // The host's answer; false when the method cannot be found.
    bool useFunctionWithBoolReturn(const char* className, const char* methodName, const char* signature);
    bool useFunction(const char* className, const char* methodName, const char* signature, int value);
    // Passes `text` as a new host string; nullptr passes the null string.
    bool useFunction(const char* className, const char* methodName, const char* signature, const char* text);

private:
    AndroidFunctionHelper() = default;
};
