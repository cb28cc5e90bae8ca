/*
 * Calls static Java methods from native code and converts the strings that cross.
 * findStaticMethod() resolves a method once and returns a numbered handle; the callStatic methods
 * have methodFor() check that handle, the arguments and the return type, and then call() enters
 * Java. mutex_ guards the handle tables and is released before Java code runs, so a Java method
 * may call back into this host. JNI allows very little while an exception is pending, so
 * clearException() has to follow whatever may throw before the next step.
 */
#include "platform/jni/JniHost.h"

#include "base/Log.h"

#include <vector>

namespace ke {

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;

// Detaches a thread this host attached, when the thread ends.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) {
            vm->DetachCurrentThread();
        }
    }
};

// vm stays null on a thread the VM already knew, such as the one that started it, so that thread
// is not detached here.
thread_local AttachedThread attachedThread;

// The text of a pending exception's toString(), with the exception already cleared.
std::string throwableText(JNIEnv* env, jthrowable error) {
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString =
        throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    std::string text = "an exception";
    if (toString) {
        // toString() may be overridden, so it can itself throw or return null; the general text
        // then stands.
        auto str = static_cast<jstring>(env->CallObjectMethod(error, toString));
        if (!env->ExceptionCheck() && str) {
            text = JniHost::stringText(env, str).value_or(text);
        }
        env->DeleteLocalRef(str);
    }
    env->ExceptionClear(); // whatever describing it may have thrown in turn
    env->DeleteLocalRef(throwable);
    return text;
}

// Writes a lead byte that tells the length, then groups of six bits, highest first: U+20AC becomes
// E2 82 AC. Nothing is checked here; toUtf8() has already replaced lone surrogates and cannot
// produce a value beyond U+10FFFF.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

JniHost::JniHost(JavaVM* vm) : vm_(vm) {}

// Global references keep their classes loaded until deleted. The mutex is not taken, so no other
// thread may still be using the host; the destroying thread may get attached here.
JniHost::~JniHost() {
    JNIEnv* env = currentEnv();
    for (auto& entry : methods_) {
        if (env && entry.second.owner) {
            env->DeleteGlobalRef(entry.second.owner);
        }
    }
}

JNIEnv* JniHost::currentEnv() {
    if (!vm_) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    jint got = vm_->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (got == JNI_OK) {
        return env;
    }
    // Detached is the one answer that attaching can cure; an unsupported interface version, for
    // example, cannot be.
    if (got != JNI_EDETACHED) {
        KE_LOG_ERROR("host: the Java VM gives this thread no environment (error %d)", static_cast<int>(got));
        return nullptr;
    }
    JavaVMAttachArgs attach{kJniVersion, const_cast<char*>("kobal-native"), nullptr};
    if (vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &attach) != JNI_OK) {
        KE_LOG_ERROR("host: this thread cannot be attached to the Java VM");
        return nullptr;
    }
    // Arms the detach at thread end, only after the attach succeeded. Later calls on this thread
    // return at JNI_OK above, so one attach is matched by one detach.
    attachedThread.vm = vm_;
    return env;
}

bool JniHost::clearException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    // Taken before clearing, because throwableText() needs the object but can call Java only once
    // nothing is pending.
    jthrowable error = env->ExceptionOccurred();
    env->ExceptionDescribe(); // the stack trace, on the VM's error stream; clears the exception
    env->ExceptionClear();
    std::string text = throwableText(env, error);
    env->DeleteLocalRef(error);
    KE_LOG_ERROR("host: %s threw %s", what.c_str(), text.c_str());
    return true;
}

// --- strings --------------------------------------------------------------------------------------------

std::u16string JniHost::toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
    // and a replacement stands for at least one byte.
    out.reserve(utf8.size());
    // Where char is signed, a byte such as 0xE4 would be negative and pass for ASCII below without
    // this cast.
    auto byte = [&utf8](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = byte(i);
        size_t need = 0;
        char32_t value = 0;
        // The least code point that needs this many bytes. C0 80 decodes to 0, which is below
        // 0x80, and is refused further down.
        char32_t smallest = 0;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            need = 1, value = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            need = 2, value = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            need = 3, value = lead & 0x07, smallest = 0x10000;
        } else {
            out += u'\uFFFD'; // a stray continuation byte or no lead byte at all
            ++i;
            continue;
        }
        // k counts the bytes used, lead included. E4 B8 AD builds 0x4, 0x138, 0x4E2D. In E4 B8 41
        // the loop stops at k = 2, so reading resumes at 41, the letter A.
        size_t k = 1;
        for (; k <= need && i + k < utf8.size() && (byte(i + k) & 0xC0) == 0x80; ++k) {
            value = (value << 6) | (byte(i + k) & 0x3F);
        }
        if (k <= need) { // cut short: one replacement, and start again on the byte that broke it
            out += u'\uFFFD';
            i += k;
            continue;
        }
        i += need + 1;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            out += u'\uFFFD'; // an overlong form, beyond Unicode, or an encoded surrogate
        } else if (value >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            value -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (value >> 10));
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
    }
    return out;
}

std::string JniHost::toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // The bound is tested before the next unit is read, so a high half at the very end falls
        // to the branch below. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra
        // ++i steps over the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a surrogate without its other half
        }
        appendUtf8(out, c);
    }
    return out;
}

// The result is a local reference. call() releases it with its frame; a string handed out by
// newStringUTF() is the receiver's to release through deleteLocalRef().
jstring JniHost::newString(JNIEnv* env, std::string_view utf8) {
    std::u16string chars = toUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    jstring str =
        env->NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
    if (clearException(env, "making a Java string")) {
        return nullptr;
    }
    return str;
}

std::optional<std::string> JniHost::stringText(JNIEnv* env, jstring str) {
    if (!str) {
        return std::nullopt;
    }
    jsize length = env->GetStringLength(str);
    std::u16string chars(static_cast<size_t>(length), u'\0');
    // Copies into our own buffer, so there are no characters to give back to the VM afterwards.
    env->GetStringRegion(str, 0, length, reinterpret_cast<jchar*>(chars.data()));
    if (clearException(env, "reading a Java string")) {
        return std::nullopt;
    }
    return toUtf8(chars);
}

// The text ends at its first NUL here, as it comes without a length; newString() takes one and has
// no such limit.
HostString JniHost::newStringUTF(HostEnvPtr env, const char* utf8) {
    if (!utf8) {
        return nullptr;
    }
    // Without an environment from the caller, the calling thread's own is used.
    auto* jenv = reinterpret_cast<JNIEnv*>(env);
    return reinterpret_cast<HostString>(newString(jenv ? jenv : currentEnv(), utf8));
}

std::optional<std::string> JniHost::getStringUTFChars(HostEnvPtr env, HostString str) {
    auto* jenv = reinterpret_cast<JNIEnv*>(env);
    return stringText(jenv ? jenv : currentEnv(), reinterpret_cast<jstring>(str));
}

void JniHost::deleteLocalRef(HostEnvPtr env, HostObject object) {
    if (!object) {
        return;
    }
    auto* jenv = reinterpret_cast<JNIEnv*>(env);
    (jenv ? jenv : currentEnv())->DeleteLocalRef(reinterpret_cast<jobject>(object));
}

// --- methods --------------------------------------------------------------------------------------------

HostMethod JniHost::findStaticMethod(const std::string& classPath, const std::string& name,
                                     const std::string& signature) {
    // The signature is part of the key because overloaded Java methods share class and name.
    auto key = std::make_tuple(classPath, name, signature);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byKey_.find(key);
        if (it != byKey_.end()) {
            return HostMethod{it->second};
        }
    }
    std::string description = classPath + "." + name + signature;
    HostSignature parsed;
    if (!HostSignature::parse(signature, parsed)) {
        KE_LOG_ERROR("host: %s has a signature the game cannot call", description.c_str());
        return HostMethod{};
    }
    JNIEnv* env = currentEnv();
    if (!env) {
        return HostMethod{};
    }
    // The name is in JNI's slashed form, as in java/lang/String. On a thread attached from native
    // code, with no Java caller beneath it, the system class loader does the search.
    jclass owner = env->FindClass(classPath.c_str());
    // Failures are not remembered: the next request for the same method asks the VM again.
    if (clearException(env, "finding the class " + classPath) || !owner) {
        return HostMethod{};
    }
    jmethodID id = env->GetStaticMethodID(owner, name.c_str(), signature.c_str());
    if (clearException(env, "finding " + description) || !id) {
        env->DeleteLocalRef(owner);
        return HostMethod{};
    }
    // The reference from FindClass is good only on this thread and for a limited time. The global
    // one serves any thread and keeps the class loaded, without which the method id would become
    // invalid.
    auto global = static_cast<jclass>(env->NewGlobalRef(owner));
    env->DeleteLocalRef(owner);
    if (!global) {
        return HostMethod{};
    }
    // The look-up ran unlocked, so the table has to be checked again before adding; both threads
    // then end up with the same handle.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(key);
    if (it != byKey_.end()) { // another thread found it meanwhile
        env->DeleteGlobalRef(global);
        return HostMethod{it->second};
    }
    // Numbers only grow and entries stay until the host is destroyed, so a handle remains good for
    // the host's life.
    uint64_t handle = nextId_++;
    byKey_[key] = handle;
    methods_[handle] = Method{description, parsed, global, id};
    return HostMethod{handle};
}

std::optional<JniHost::Method> JniHost::methodFor(HostMethod method, const HostArgs& args, char returnType) {
    if (!method.valid()) {
        return std::nullopt;
    }
    Method found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = methods_.find(method.id);
        if (it == methods_.end()) {
            KE_LOG_ERROR("host: call of a Java method this host never found");
            return std::nullopt;
        }
        // A copy, so the call can go ahead after the lock is released.
        found = it->second;
    }
    // The VM does not check any of this: a jvalue carries no type, and a mismatched call is
    // undefined behaviour in JNI. Hence the tests of return type, count and each argument's type
    // before anything is called.
    if (found.signature.returnType != returnType) {
        KE_LOG_ERROR("host: %s called with the wrong return type", found.description.c_str());
        return std::nullopt;
    }
    bool fit = found.signature.params.size() == args.size();
    for (size_t i = 0; fit && i < args.size(); ++i) {
        fit = found.signature.params[i] == args[i].type();
    }
    if (!fit) {
        std::string given = "(";
        for (const HostArg& a : args) {
            given += a.signatureCode();
        }
        KE_LOG_ERROR("host: %s called with arguments %s)", found.description.c_str(), given.c_str());
        return std::nullopt;
    }
    return found;
}

bool JniHost::call(const Method& method, const HostArgs& args) {
    JNIEnv* env = currentEnv();
    if (!env) {
        return false;
    }
    // One reference for each argument string and four to spare. On failure no frame was pushed, so
    // this path must not pop one.
    if (env->PushLocalFrame(static_cast<jint>(args.size()) + 4) != 0) {
        clearException(env, "making room for the call of " + method.description);
        return false;
    }
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].type() == HostArg::Type::Int) {
            values[i].i = args[i].intValue();
        } else {
            values[i].l = args[i].isNull() ? nullptr : newString(env, args[i].stringText());
        }
    }
    bool answer = false;
    // The two public callers let only 'V' and 'Z' through methodFor(), so whatever is not 'Z' here
    // is void.
    if (method.signature.returnType == 'Z') {
        answer = env->CallStaticBooleanMethodA(method.owner, method.id, values.data()) == JNI_TRUE;
    } else {
        env->CallStaticVoidMethodA(method.owner, method.id, values.data());
    }
    // After an exception the returned value means nothing, so it is replaced by false.
    if (clearException(env, method.description)) {
        answer = false;
    }
    // Balances the push above and releases the argument strings.
    env->PopLocalFrame(nullptr);
    return answer;
}

void JniHost::callStaticVoidMethod(HostMethod method, const HostArgs& args) {
    if (std::optional<Method> found = methodFor(method, args, 'V')) {
        call(*found, args);
    }
}

bool JniHost::callStaticBooleanMethod(HostMethod method, const HostArgs& args) {
    std::optional<Method> found = methodFor(method, args, 'Z');
    // An invalid handle, a mismatch, a Java exception and a plain Java false all give the same
    // false to the caller.
    return found && call(*found, args);
}

} // namespace ke
