// platform: the host interface — the application that embeds the game and offers it static methods.
//
// The host is reached the way a managed runtime's native interface reaches it: a static method is found by
// its class path ("com/pov/game/KobalActivity"), its name and its type signature ("()V", "()Z", "(I)V",
// "(Ljava/lang/String;)V"), then called with typed arguments. A failed look-up is logged and yields an
// invalid handle; calling an invalid handle does nothing, and a boolean call answers false.
//
// The other direction, the host calling the game's native entry points, passes an environment pointer,
// the calling class or object and host objects (strings). The entry points convert host strings through
// the installed environment, so any backend can interpret those opaque pointers its own way:
//
//   HostEnvironment   the abstract backend (a virtual machine bridge could implement it).
//   HostRegistry      the in-process backend: the platform installs C++ functions by class path, name and
//                     signature (the desktop host, the tests' recording host).
//   Host              the process-wide slot for the installed environment, and the logged look-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ke {

// Opaque handles the host passes to native entry points. They are plain pointers so that an entry point
// has the same machine-level shape as one the host's own runtime would call.
struct HostEnvTag;
struct HostObjectTag;
using HostEnvPtr = HostEnvTag*;    // per-call environment of the host (first argument of an entry point)
using HostObject = HostObjectTag*; // a host object or class reference; nullptr is the null reference
using HostString = HostObjectTag*; // a host string (a kind of host object)

// One argument of a host call: an int or a UTF-8 string that may be null.
class HostArg {
public:
    enum class Type { Int, String };

    static HostArg ofInt(int32_t value) { return HostArg(Type::Int, value, std::nullopt); }
    // nullptr makes a null host string.
    static HostArg ofString(const char* utf8) {
        return HostArg(Type::String, 0, utf8 ? std::optional<std::string>(utf8) : std::nullopt);
    }
    static HostArg ofString(std::string utf8) { return HostArg(Type::String, 0, std::move(utf8)); }

    Type type() const { return type_; }
    int32_t intValue() const { return int_; }
    bool isNull() const { return type_ == Type::String && !string_; }
    // The string's text; nullptr for a null string or an int argument.
    const char* stringValue() const { return string_ ? string_->c_str() : nullptr; }
    // The whole text, NUL bytes included; empty for a null string or an int argument.
    std::string_view stringText() const { return string_ ? std::string_view(*string_) : std::string_view(); }
    // The signature letter(s) of this argument: "I" or "Ljava/lang/String;".
    const char* signatureCode() const { return type_ == Type::Int ? "I" : "Ljava/lang/String;"; }

private:
    HostArg(Type t, int32_t i, std::optional<std::string> s) : type_(t), int_(i), string_(std::move(s)) {}
    Type type_;
    int32_t int_;
    std::optional<std::string> string_;
};

using HostArgs = std::vector<HostArg>;

// A found static method. Invalid (id 0) when the look-up failed.
struct HostMethod {
    uint64_t id = 0;
    bool valid() const { return id != 0; }
};

// The parts of a method signature "(<params>)<return>" this interface can carry: params of int and
// string, a return of void, boolean, int or string. Returns false for anything else.
struct HostSignature {
    std::vector<HostArg::Type> params;
    char returnType = 'V'; // 'V', 'Z', 'I' or 'S' (string)
    static bool parse(const std::string& signature, HostSignature& out);
};

class HostEnvironment {
public:
    virtual ~HostEnvironment() = default;

    // Finds a static method; an invalid handle when there is none. Does not log (Host::findStaticMethod
    // does).
    virtual HostMethod findStaticMethod(const std::string& classPath, const std::string& name,
                                        const std::string& signature) = 0;
    // Calls a found method. An invalid handle, or arguments that do not fit its signature, do nothing
    // (logged); the boolean form then answers false.
    virtual void callStaticVoidMethod(HostMethod method, const HostArgs& args) = 0;
    virtual bool callStaticBooleanMethod(HostMethod method, const HostArgs& args) = 0;

    // Host strings, as seen by native entry points (the environment pointer is the one the entry point got).
    // newStringUTF returns a new local reference, or nullptr when `utf8` is nullptr.
    virtual HostString newStringUTF(HostEnvPtr env, const char* utf8) = 0;
    // The UTF-8 text of a host string; nullopt for the null reference.
    virtual std::optional<std::string> getStringUTFChars(HostEnvPtr env, HostString str) = 0;
    // Releases a local reference made by newStringUTF (nullptr is ignored).
    virtual void deleteLocalRef(HostEnvPtr env, HostObject object) = 0;
};

// The in-process host: static methods are C++ functions installed by class path, name and signature.
// Installing happens before the game runs; look-ups and calls come from the main thread; the string
// functions may be used from any thread (each string is its own heap object, nothing is shared).
class HostRegistry : public HostEnvironment {
public:
    using VoidFunction = std::function<void(const HostArgs&)>;
    using BoolFunction = std::function<bool(const HostArgs&)>;

    // Installs (or replaces) a method. The signature must parse and its return type must fit the function
    // (void for VoidFunction, 'Z' for BoolFunction); otherwise nothing is installed and false is returned.
    bool installStaticMethod(const std::string& classPath, const std::string& name,
                             const std::string& signature, VoidFunction function);
    bool installStaticBooleanMethod(const std::string& classPath, const std::string& name,
                                    const std::string& signature, BoolFunction function);
    void removeAll();

    HostMethod findStaticMethod(const std::string& classPath, const std::string& name,
                                const std::string& signature) override;
    void callStaticVoidMethod(HostMethod method, const HostArgs& args) override;
    bool callStaticBooleanMethod(HostMethod method, const HostArgs& args) override;

    HostString newStringUTF(HostEnvPtr env, const char* utf8) override;
    std::optional<std::string> getStringUTFChars(HostEnvPtr env, HostString str) override;
    void deleteLocalRef(HostEnvPtr env, HostObject object) override;

    // The environment pointer this registry hands to the entry points it calls (any non-null value).
    HostEnvPtr envPointer() { return reinterpret_cast<HostEnvPtr>(this); }

private:
    struct Entry {
        std::string description; // "class.name signature", for the log
        HostSignature signature;
        VoidFunction voidFunction;
        BoolFunction boolFunction;
    };
    const Entry* entryFor(HostMethod method, const HostArgs& args, char returnType);
    bool install(const std::string& classPath, const std::string& name, const std::string& signature,
                 char returnType, VoidFunction voidFunction, BoolFunction boolFunction);

    std::map<std::tuple<std::string, std::string, std::string>, uint64_t> byKey_;
    std::map<uint64_t, Entry> entries_;
    uint64_t nextId_ = 1;
};

class Host {
public:
    // Installs the environment (the previous one is destroyed); nullptr leaves the game with no host, where
    // every look-up fails. Install before the game starts and before any entry point can be called.
    static void setEnvironment(std::unique_ptr<HostEnvironment> environment);
    static HostEnvironment* getEnvironment();

    // Looks a static method up in the installed environment. A failed look-up (or no environment) logs
    // "host: static method <class>.<name><signature> not found" and returns an invalid handle.
    static HostMethod findStaticMethod(const std::string& classPath, const std::string& name,
                                       const std::string& signature);
};

} // namespace ke
