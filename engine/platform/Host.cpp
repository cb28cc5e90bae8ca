/*
 * Connects the game with its host by named static methods and opaque strings. A look-up through
 * Host goes to the installed environment and yields a numeric handle; HostRegistry turns that
 * handle back into a C++ function, after checking the return type and arguments against the parsed
 * signature. Strings travel the other way as heap objects disguised as host pointers. Methods have
 * to be installed before they are looked up, and the environment before either.
 */
#include "platform/Host.h"

#include "base/Log.h"

#include <utility>

namespace ke {

namespace {

// What a host string is inside the in-process registry: a heap object of its own.
struct RegistryString {
    // Checked before the text is used, because the opaque pointer type can't tell a registry
    // string from another host object.
    uint32_t magic = kMagic;
    std::string text;
    static constexpr uint32_t kMagic = 0x4b535452; // "KSTR"
};

std::unique_ptr<HostEnvironment>& environmentSlot() {
    // Built on first use, so the slot exists even when it is reached from another static object's
    // initialiser. It starts empty, meaning no host.
    static std::unique_ptr<HostEnvironment> slot;
    return slot;
}

// The types must match one for one, with no conversion. A null string still has type String, so it
// fits a string parameter.
bool argsFit(const HostSignature& signature, const HostArgs& args) {
    if (signature.params.size() != args.size()) {
        return false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (signature.params[i] != args[i].type()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Reads the parameters from left to right, then the return type: "(ILjava/lang/String;)V" gives
// Int, String and 'V'. The result is built aside and moved to out at the end, so a refused
// signature leaves out as it was.
bool HostSignature::parse(const std::string& signature, HostSignature& out) {
    static const std::string kString = "Ljava/lang/String;";
    HostSignature result;
    // The shortest accepted signature is "()V", three characters.
    if (signature.size() < 3 || signature[0] != '(') {
        return false;
    }
    size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') {
        if (signature[pos] == 'I') {
            result.params.push_back(HostArg::Type::Int);
            ++pos;
        } else if (signature.compare(pos, kString.size(), kString) == 0) {
            result.params.push_back(HostArg::Type::String);
            pos += kString.size();
        } else {
            return false;
        }
    }
    // The text ran out before a closing bracket.
    if (pos >= signature.size()) {
        return false;
    }
    // All that follows the bracket has to equal one known code, so both an empty return type and
    // trailing characters are refused.
    std::string ret = signature.substr(pos + 1);
    if (ret == "V" || ret == "Z" || ret == "I") {
        result.returnType = ret[0];
    } else if (ret == kString) {
        // Strings get a one-letter code of their own, so returnType can stay a single char.
        result.returnType = 'S';
    } else {
        return false;
    }
    out = std::move(result);
    return true;
}

// --- HostRegistry ---------------------------------------------------------------------------------------

bool HostRegistry::install(const std::string& classPath, const std::string& name,
                           const std::string& signature, char returnType, VoidFunction voidFunction,
                           BoolFunction boolFunction) {
    HostSignature parsed;
    // The installers each pass a fixed return type and one function. An empty std::function is
    // refused here, so a later call can't throw for want of a target.
    if (!HostSignature::parse(signature, parsed) || parsed.returnType != returnType ||
        (!voidFunction && !boolFunction)) {
        KE_LOG_ERROR("host: cannot install %s.%s%s as a %s method", classPath.c_str(), name.c_str(),
                     signature.c_str(), returnType == 'V' ? "void" : "boolean");
        return false;
    }
    auto key = std::make_tuple(classPath, name, signature);
    auto it = byKey_.find(key);
    // Replacing a method keeps its id, so handles that callers already hold reach the new
    // function. A new key takes the next number, starting at 1 because 0 marks an invalid handle.
    uint64_t id = it != byKey_.end() ? it->second : nextId_++;
    byKey_[key] = id;
    entries_[id] =
        Entry{classPath + "." + name + signature, parsed, std::move(voidFunction), std::move(boolFunction)};
    return true;
}

bool HostRegistry::installStaticMethod(const std::string& classPath, const std::string& name,
                                       const std::string& signature, VoidFunction function) {
    return install(classPath, name, signature, 'V', std::move(function), nullptr);
}

bool HostRegistry::installStaticBooleanMethod(const std::string& classPath, const std::string& name,
                                              const std::string& signature, BoolFunction function) {
    return install(classPath, name, signature, 'Z', nullptr, std::move(function));
}

// The id counter is left running. A handle from before the removal therefore never matches a
// method installed later; calling it logs an error instead.
void HostRegistry::removeAll() {
    byKey_.clear();
    entries_.clear();
}

HostMethod HostRegistry::findStaticMethod(const std::string& classPath, const std::string& name,
                                          const std::string& signature) {
    auto it = byKey_.find(std::make_tuple(classPath, name, signature));
    if (it == byKey_.end()) {
        return HostMethod{};
    }
    return HostMethod{it->second};
}

// Gate for both kinds of call: returns the entry only when the handle is known, the return type is
// the one the caller expects and the arguments fit. An invalid handle is passed over silently, as
// its failed look-up was already logged by Host. The pointer leads into the map and lasts until
// that entry is removed.
const HostRegistry::Entry* HostRegistry::entryFor(HostMethod method, const HostArgs& args, char returnType) {
    if (!method.valid()) {
        return nullptr;
    }
    auto it = entries_.find(method.id);
    if (it == entries_.end()) {
        KE_LOG_ERROR("host: call of a method that is no longer installed");
        return nullptr;
    }
    const Entry& entry = it->second;
    if (entry.signature.returnType != returnType) {
        KE_LOG_ERROR("host: %s called with the wrong return type", entry.description.c_str());
        return nullptr;
    }
    if (!argsFit(entry.signature, args)) {
        // Spells out the argument types actually given, such as "(I)", to set beside the expected
        // signature in the log.
        std::string given = "(";
        for (const HostArg& a : args) {
            given += a.signatureCode();
        }
        given += ")";
        KE_LOG_ERROR("host: %s called with arguments %s", entry.description.c_str(), given.c_str());
        return nullptr;
    }
    return &entry;
}

void HostRegistry::callStaticVoidMethod(HostMethod method, const HostArgs& args) {
    const Entry* entry = entryFor(method, args, 'V');
    if (entry) {
        // Copy the function: the call may reinstall methods.
        VoidFunction function = entry->voidFunction;
        function(args);
    }
}

bool HostRegistry::callStaticBooleanMethod(HostMethod method, const HostArgs& args) {
    const Entry* entry = entryFor(method, args, 'Z');
    if (!entry) {
        return false;
    }
    // Held by value for the same reason as in the void call.
    BoolFunction function = entry->boolFunction;
    return function(args);
}

// The text is copied up to its first zero byte, so the caller's buffer may go away afterwards. The
// caller owns the new reference and gives it back through deleteLocalRef.
HostString HostRegistry::newStringUTF(HostEnvPtr /*env*/, const char* utf8) {
    if (!utf8) {
        return nullptr;
    }
    auto* str = new RegistryString();
    str->text = utf8;
    return reinterpret_cast<HostString>(str);
}

std::optional<std::string> HostRegistry::getStringUTFChars(HostEnvPtr /*env*/, HostString str) {
    if (!str) {
        return std::nullopt;
    }
    auto* s = reinterpret_cast<RegistryString*>(str);
    if (s->magic != RegistryString::kMagic) {
        KE_LOG_ERROR("host: a native entry point got an object that is not a host string");
        return std::nullopt;
    }
    // Returns a copy, which outlives the host string.
    return s->text;
}

void HostRegistry::deleteLocalRef(HostEnvPtr /*env*/, HostObject object) {
    if (!object) {
        return;
    }
    auto* s = reinterpret_cast<RegistryString*>(object);
    if (s->magic != RegistryString::kMagic) {
        KE_LOG_ERROR("host: deleteLocalRef of an object that is not a host string");
        return;
    }
    s->magic = 0;
    delete s;
}

// --- Host -----------------------------------------------------------------------------------------------

void Host::setEnvironment(std::unique_ptr<HostEnvironment> environment) {
    // Destroys the old environment, so pointers from getEnvironment go stale. Method handles are
    // numbers issued by one environment and mean nothing to the next, so look methods up again
    // after a change.
    environmentSlot() = std::move(environment);
}

HostEnvironment* Host::getEnvironment() {
    return environmentSlot().get();
}

HostMethod Host::findStaticMethod(const std::string& classPath, const std::string& name,
                                  const std::string& signature) {
    HostEnvironment* env = getEnvironment();
    HostMethod method = env ? env->findStaticMethod(classPath, name, signature) : HostMethod{};
    if (!method.valid()) {
        // The suffix distinguishes a method the host lacks from having no host at all.
        KE_LOG_ERROR("host: static method %s.%s%s not found%s", classPath.c_str(), name.c_str(),
                     signature.c_str(), env ? "" : " (no host installed)");
    }
    return method;
}

} // namespace ke
