/*
 * Runs each test against a live Java VM and wraps the JNI steps for calling the tests' Java
 * helpers. SetUp takes the VM's host and this thread's JNIEnv, opens a frame for local references
 * and switches to the recording host; TearDown waits for Java's threads and closes the frame. The
 * call helpers share one path: find the class, look up the static member, call it, then clear a
 * pending exception and report it as a failure. They go through env, so they must run on the
 * thread that ran SetUp.
 */
#include "JvmFixture.h"

#include "JvmLauncher.h"

#include <cstdarg>

namespace {
constexpr const char* kJavaSide = "com/pov/game/test/JavaSide";
constexpr const char* kRecording = "com/pov/game/test/RecordingActions";
} // namespace

void JvmFixture::SetUp() {
    // Goes before the launcher because it installs a RecordingHost; after the launch the
    // environment has to be a JniHost, as the cast below checks.
    HostFixture::SetUp();
    JvmLauncher::Options options;
    options.headless = true;
    options.classPath.emplace_back(KOBAL_JVM_TESTS_JAR);
    options.vmOptions.emplace_back("-Xcheck:jni");
    std::string error;
    ASSERT_TRUE(JvmLauncher::start(options, error)) << error;
    jni = dynamic_cast<ke::JniHost*>(ke::Host::getEnvironment());
    ASSERT_NE(jni, nullptr);
    env = jni->currentEnv();
    ASSERT_NE(env, nullptr);
    // Local references a test leaves undeleted live in this frame and go with it in TearDown; 0
    // means the VM granted room for 256.
    ASSERT_EQ(env->PushLocalFrame(256), 0);
    callVoid("useRecordingHost", "()V");
    // The result is dropped: taking the calls empties the record, so a test sees only its own.
    takeCalls();
}

void JvmFixture::TearDown() {
    // env is still null when SetUp stopped early, and gtest runs TearDown even then.
    if (env) {
        callVoid("joinAll", "()V");
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }
    HostFixture::TearDown();
}

jclass JvmFixture::javaClass(const char* path) {
    jclass found = env->FindClass(path);
    EXPECT_FALSE(ke::JniHost::clearException(env, path)) << path;
    return found;
}

void JvmFixture::callVoid(const char* method, const char* signature, ...) {
    jclass owner = javaClass(kJavaSide);
    jmethodID id = env->GetStaticMethodID(owner, method, signature);
    ASSERT_FALSE(ke::JniHost::clearException(env, method)) << method;
    va_list args;
    va_start(args, signature);
    env->CallStaticVoidMethodV(owner, id, args);
    va_end(args);
    EXPECT_FALSE(ke::JniHost::clearException(env, method)) << method;
    env->DeleteLocalRef(owner);
}

bool JvmFixture::callBoolean(const char* method, const char* signature, ...) {
    jclass owner = javaClass(kJavaSide);
    jmethodID id = env->GetStaticMethodID(owner, method, signature);
    // The ASSERT macros return without a value, so a method with a result reports the failure and
    // returns by hand.
    if (ke::JniHost::clearException(env, method)) {
        ADD_FAILURE() << method;
        return false;
    }
    va_list args;
    va_start(args, signature);
    jboolean answer = env->CallStaticBooleanMethodV(owner, id, args);
    va_end(args);
    EXPECT_FALSE(ke::JniHost::clearException(env, method)) << method;
    env->DeleteLocalRef(owner);
    return answer == JNI_TRUE;
}

std::optional<std::string> JvmFixture::callString(const char* method, const char* signature, ...) {
    jclass owner = javaClass(kJavaSide);
    jmethodID id = env->GetStaticMethodID(owner, method, signature);
    if (ke::JniHost::clearException(env, method)) {
        ADD_FAILURE() << method;
        return std::nullopt;
    }
    va_list args;
    va_start(args, signature);
    auto text = static_cast<jstring>(env->CallStaticObjectMethodV(owner, id, args));
    va_end(args);
    EXPECT_FALSE(ke::JniHost::clearException(env, method)) << method;
    std::optional<std::string> out = ke::JniHost::stringText(env, text);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(owner);
    return out;
}

std::string JvmFixture::takeCalls() {
    jclass owner = javaClass(kRecording);
    jmethodID id = env->GetStaticMethodID(owner, "takeCalls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(owner, id));
    EXPECT_FALSE(ke::JniHost::clearException(env, "takeCalls"));
    // The "<null>" keeps a null answer apart from an empty record, which tests compare with "".
    std::string out = ke::JniHost::stringText(env, text).value_or("<null>");
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(owner);
    return out;
}

void JvmFixture::setRecordingFlag(const char* field, bool value) {
    jclass owner = javaClass(kRecording);
    jfieldID id = env->GetStaticFieldID(owner, field, "Z");
    ASSERT_FALSE(ke::JniHost::clearException(env, field)) << field;
    env->SetStaticBooleanField(owner, id, value ? JNI_TRUE : JNI_FALSE);
    env->DeleteLocalRef(owner);
}
