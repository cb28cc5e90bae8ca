/*
 * Brings up a Java virtual machine inside the native program and starts the game through it.
 * start() must succeed first: it finds the host jar, builds the machine's options, installs a
 * ke::JniHost as the process-wide ke::Host environment and registers the native methods.
 * startGameFromJava() then fetches that environment back to reach Java, so the two calls share
 * state only through ke::Host.
 */
#include "JvmLauncher.h"

#include "ContentLocator.h"
#include "KobalNatives.h"
#include "base/Log.h"
#include "platform/Host.h"
#include "platform/jni/JavaVirtualMachine.h"
#include "platform/jni/JniHost.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string programDir() {
    char exe[4096] = {0};
    // readlink adds no terminator, so the returned length bounds the string. On failure the path
    // is ".", which has no slash, and the substr below keeps it whole: the working directory.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(".");
    return path.substr(0, path.find_last_of('/'));
}

} // namespace

namespace JvmLauncher {

std::string findHostJar() {
    std::string dir = programDir();
    // The first regular file wins, so a jar beside the program hides the installed one and the
    // built-in path.
    for (const std::string& candidate :
         {dir + "/kobal-host.jar", dir + "/" + ContentLocator::installedFromProgram() + "/kobal-host.jar",
          std::string(KOBAL_HOST_JAR)}) {
        if (isFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

bool start(const Options& options, std::string& error) {
    std::string jar = findHostJar();
    if (jar.empty()) {
        error = "the Java host's classes (kobal-host.jar) are not beside the program; build the target "
                "kobal-host-jar";
        return false;
    }
    ke::JavaVirtualMachine::Options vmOptions;
    vmOptions.classPath.push_back(jar);
    vmOptions.classPath.insert(vmOptions.classPath.end(), options.classPath.begin(), options.classPath.end());
    vmOptions.properties = options.properties;
    vmOptions.properties.push_back(std::string("kobal.headless=") + (options.headless ? "true" : "false"));
    if (!options.language.empty()) {
        vmOptions.properties.push_back("user.language=" + options.language);
        // The empty country keeps the machine's own region from being paired with the chosen
        // language.
        vmOptions.properties.emplace_back("user.country=");
    }
    vmOptions.extra = options.vmOptions;
    ke::JavaVirtualMachine* vm = ke::JavaVirtualMachine::start(vmOptions, error);
    if (!vm) {
        return false;
    }
    JNIEnv* env = vm->mainEnv();
    ke::Host::setEnvironment(std::make_unique<ke::JniHost>(vm->vm()));
    if (!KobalNatives::registerAll(env)) {
        error = "the Java host's classes in " + jar + " do not take the game's native methods (see the log)";
        return false;
    }
    ke::logAt(ke::LogLevel::Info, "main", "Java host: %s on %s", jar.c_str(), vm->libraryPath().c_str());
    return true;
}

bool startGameFromJava() {
    auto* host = dynamic_cast<ke::JniHost*>(ke::Host::getEnvironment());
    JNIEnv* env = host ? host->currentEnv() : nullptr;
    if (!env) {
        ke::logAt(ke::LogLevel::Error, "main", "no Java host to start the game from");
        return false;
    }
    jclass glue = env->FindClass(KobalNatives::GLUE_CLASS);
    jmethodID init = glue ? env->GetStaticMethodID(glue, "startGame", "()V") : nullptr;
    // The exception check comes first so that a failed lookup is cleared even when init is null; a
    // pending exception would spoil later JNI calls.
    bool ok = !ke::JniHost::clearException(env, "finding KobalNativeGlue.startGame") && init;
    if (ok) {
        env->CallStaticVoidMethod(glue, init);
        ok = !ke::JniHost::clearException(env, "KobalNativeGlue.startGame");
    }
    env->DeleteLocalRef(glue);
    return ok;
}

} // namespace JvmLauncher
