// The fixture of the Java VM suite: the host suite's fixture (temp save, recording audio, fresh director and
// coin queue), with the VM as the game's host and the tests' recording Java host behind KobalActivity.
//
// The VM is started once per test program (a VM cannot be started twice in a process) with -Xcheck:jni, so
// a JNI call made with an exception pending, or a reference used wrongly, stops the test.
#pragma once

#include "HostFixture.h"
#include "platform/jni/JniHost.h"

#include <jni.h>

#include <string>

class JvmFixture : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A static method of the tests' Java class com/pov/game/test/JavaSide (or another class of theirs).
    void callVoid(const char* method, const char* signature, ...);
    bool callBoolean(const char* method, const char* signature, ...);
    // A static String method; nullopt for null.
    std::optional<std::string> callString(const char* method, const char* signature, ...);
    jclass javaClass(const char* path);

    // Every call the recording Java host has seen since the last take, one a line.
    std::string takeCalls();
    void setRecordingFlag(const char* field, bool value);

    // A new Java string from UTF-8 (local reference of the test's frame).
    jstring javaString(const std::string& utf8) { return ke::JniHost::newString(env, utf8); }

    ke::JniHost* jni = nullptr;
    JNIEnv* env = nullptr;
};
