// platform: the host reached through a Java virtual machine's native interface (JNI).
//
// The host activity's static methods are found with FindClass and GetStaticMethodID by the exact class path,
// name and signature the game asks for; a found method keeps a global reference to its class, so the next
// call of the same method costs no look-up. Every call runs inside a local-reference frame of its own, so
// the strings made for its arguments never pile up on a thread that stays in native code.
//
// A Java exception left pending by a look-up or a call is described (its stack trace on the VM's error
// stream), cleared and logged; the call then does nothing more and a boolean question answers false. Play
// goes on.
//
// Strings cross in UTF-8 on our side and UTF-16 on the VM's: the conversion is ours, so Chinese text,
// characters outside the basic plane (emoji) and embedded NUL bytes pass exactly. (The VM's own *UTF calls
// use its modified UTF-8, which writes a character outside the basic plane as two three-byte surrogates and
// NUL as two bytes; ill-formed input to them is undefined.) Ill-formed UTF-8 becomes U+FFFD, as does an
// unpaired surrogate coming back.
//
// Any thread may call: one that the VM does not know yet is attached (as a daemon) on its first call and
// detached when it ends.
#pragma once

#include "platform/Host.h"

#include <jni.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace ke {

class JniHost : public HostEnvironment {
public:
    explicit JniHost(JavaVM* vm);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    HostMethod findStaticMethod(const std::string& classPath, const std::string& name,
                                const std::string& signature) override;
    void callStaticVoidMethod(HostMethod method, const HostArgs& args) override;
    bool callStaticBooleanMethod(HostMethod method, const HostArgs& args) override;

    // The environment pointer an entry point gets is the calling thread's JNIEnv.
    HostString newStringUTF(HostEnvPtr env, const char* utf8) override;
    std::optional<std::string> getStringUTFChars(HostEnvPtr env, HostString str) override;
    void deleteLocalRef(HostEnvPtr env, HostObject object) override;

    JavaVM* vm() const { return vm_; }
    // The calling thread's environment, attaching the thread when the VM does not know it; nullptr when
    // attaching fails (logged).
    JNIEnv* currentEnv();

    // A new Java string holding exactly `utf8` (NUL bytes included); nullptr when the VM cannot make one
    // (its exception is cleared and logged).
    static jstring newString(JNIEnv* env, std::string_view utf8);
    // The UTF-8 text of a Java string; nullopt for null.
    static std::optional<std::string> stringText(JNIEnv* env, jstring str);
    // When an exception is pending: describes, clears and logs it ("host: <what> threw <exception>") and
    // returns true.
    static bool clearException(JNIEnv* env, const std::string& what);

    // The conversions themselves (UTF-8 ↔ UTF-16).
    static std::u16string toUtf16(std::string_view utf8);
    static std::string toUtf8(std::u16string_view utf16);

private:
    struct Method {
        std::string description; // "class.name signature", for the log
        HostSignature signature;
        jclass owner = nullptr; // global reference
        jmethodID id = nullptr;
    };
    // The method of a handle when `args` fit it and its return type is `returnType`; logged otherwise.
    std::optional<Method> methodFor(HostMethod method, const HostArgs& args, char returnType);
    // Calls `method` with `args` inside a local frame; the boolean answer, false on any failure.
    bool call(const Method& method, const HostArgs& args);

    JavaVM* vm_;
    std::mutex mutex_; // guards the tables: look-ups may come from any attached thread
    std::map<std::tuple<std::string, std::string, std::string>, uint64_t> byKey_;
    std::map<uint64_t, Method> methods_;
    uint64_t nextId_ = 1;
};

} // namespace ke
