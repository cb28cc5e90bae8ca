// platform: a Java virtual machine started inside this process.
//
// The VM's library (libjvm.so of an installed JDK or JRE) is found at run time, not linked: the program runs
// without Java and only a run that asks for the VM needs one. It is looked for, in this order, under
// $JAVA_HOME, beside the `java` found on PATH, under /usr/lib/jvm/default-java, then in every
// /usr/lib/jvm/*/ (the first found wins; $KOBAL_JVM_DIR names another folder of installed VMs than
// /usr/lib/jvm); each place is tried as lib/server/libjvm.so (and the older jre/lib/amd64/server/).
//
// One VM per process: that is the VM's own rule (one that was destroyed cannot be created again), so the
// first successful start is kept for the process's life and later starts hand it back.
//
// The VM is started with -Xrs: it leaves SIGINT, SIGTERM, SIGHUP and SIGQUIT to the program (the game's
// own quit handling stays in charge); the signals it needs for itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL for
// its safepoints and implicit null checks, and its thread-suspend signal) it installs as it always does.
// Tools cannot attach to it (-XX:+DisableAttachMechanism: no socket, no listener thread).
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace ke {

class JavaVirtualMachine {
public:
    struct Options {
        std::vector<std::string> classPath;  // folders and jars, joined with ':'
        std::vector<std::string> properties; // "name=value", each passed as -Dname=value
        std::vector<std::string> extra;      // further VM options as they stand (-Xcheck:jni, ...)
    };

    // Starts the VM (or hands back the one already started; `options` are then ignored). nullptr with the
    // reason in `error` when no VM library is found or the VM does not start.
    static JavaVirtualMachine* start(const Options& options, std::string& error);
    // The started VM, or nullptr.
    static JavaVirtualMachine* get();

    // Where libjvm.so is, or "" with the places looked at in `searched`.
    static std::string findLibrary(std::string& searched);

    JavaVM* vm() const { return vm_; }
    // The environment of the thread that started the VM (the program's main thread).
    JNIEnv* mainEnv() const { return env_; }
    const std::string& libraryPath() const { return library_; }

private:
    JavaVirtualMachine(JavaVM* vm, JNIEnv* env, std::string library)
        : vm_(vm), env_(env), library_(std::move(library)) {}
    JavaVM* vm_;
    JNIEnv* env_;
    std::string library_;
};

} // namespace ke
