/*
 * Finds a Java VM library on this machine, loads it and creates the process's one VM. start() asks
 * findLibrary() for a path, which gathers candidate homes and has libraryUnder() probe them in
 * turn; it then opens the library, looks up the creation function by name and passes it options
 * built from the caller's lists. The result sits in a global that start() and get() touch under
 * one mutex, so a caller sees either no VM or a fully started one. A failed start stores nothing,
 * so a later call searches again from the beginning.
 */
#include "platform/jni/JavaVirtualMachine.h"

#include "base/Log.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ke {

namespace {

JavaVirtualMachine* started = nullptr;
std::mutex startMutex;

// stat follows links, so a link to a library counts as a file, while a folder or a dangling link
// does not.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The VM library under a JDK or JRE home, or "".
std::string libraryUnder(const std::string& home, std::string& searched) {
    for (const char* relative : {"/lib/server/libjvm.so", "/jre/lib/amd64/server/libjvm.so"}) {
        std::string candidate = home + relative;
        if (isFile(candidate)) {
            return candidate;
        }
        // Only misses are recorded, in the order tried, so start() can list them in its error.
        searched += "\n  " + candidate;
    }
    return "";
}

// The home of the `java` on PATH (…/bin/java resolved through its links), or "".
std::string homeOfJavaOnPath() {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        // With PATH=/a:/b the first round takes /a and leaves /b; the second finds no colon, takes
        // /b whole and empties rest, which ends the loop.
        size_t colon = rest.find(':');
        std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (dir.empty()) {
            continue;
        }
        std::string java = dir + "/java";
        if (::access(java.c_str(), X_OK) != 0) {
            continue;
        }
        // realpath allocates with malloc when given no buffer, hence free as the deleter.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(java.c_str(), nullptr), &std::free);
        if (!real) {
            continue;
        }
        std::string resolved = real.get();
        size_t bin = resolved.rfind("/bin/java");
        // 9 is the length of "/bin/java", so the path must end there: /opt/jdk/bin/java gives
        // /opt/jdk. A link that leads to a launcher of another name is passed over and the next
        // PATH entry is tried.
        if (bin != std::string::npos && bin + 9 == resolved.size()) {
            return resolved.substr(0, bin);
        }
    }
    return "";
}

} // namespace

std::string JavaVirtualMachine::findLibrary(std::string& searched) {
    searched.clear();
    std::vector<std::string> homes;
    if (const char* javaHome = std::getenv("JAVA_HOME"); javaHome && *javaHome) {
        homes.emplace_back(javaHome);
    }
    if (std::string onPath = homeOfJavaOnPath(); !onPath.empty()) {
        homes.push_back(onPath);
    }
    const char* installed = std::getenv("KOBAL_JVM_DIR");
    const std::string root = installed && *installed ? installed : "/usr/lib/jvm";
    homes.push_back(root + "/default-java");
    if (DIR* dir = ::opendir(root.c_str())) {
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(root + "/" + name);
            }
        }
        ::closedir(dir);
        // readdir promises no order; sorting makes the choice repeatable. It compares text, not
        // versions: java-11 comes before java-8.
        std::sort(names.begin(), names.end());
        homes.insert(homes.end(), names.begin(), names.end());
    }
    for (const std::string& home : homes) {
        std::string found = libraryUnder(home, searched);
        if (!found.empty()) {
            return found;
        }
    }
    return "";
}

JavaVirtualMachine* JavaVirtualMachine::get() {
    std::lock_guard<std::mutex> lock(startMutex);
    return started;
}

JavaVirtualMachine* JavaVirtualMachine::start(const Options& options, std::string& error) {
    std::lock_guard<std::mutex> lock(startMutex);
    if (started) {
        return started;
    }
    std::string searched;
    std::string library = findLibrary(searched);
    if (library.empty()) {
        error =
            "no Java VM found (install a JDK, e.g. openjdk-17-jdk-headless, or set JAVA_HOME); looked at:" +
            searched;
        return nullptr;
    }
    // Kept loaded for the process's life: the VM cannot be unloaded.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = "cannot load the Java VM " + library + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    using CreateFunction = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateFunction>(::dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        error = library + " has no JNI_CreateJavaVM";
        return nullptr;
    }

    std::vector<std::string> texts;
    std::string classPath;
    // {"a.jar", "b"} becomes "a.jar:b". With no entries the option is left out altogether and the
    // VM uses its own default.
    for (const std::string& entry : options.classPath) {
        classPath += (classPath.empty() ? "" : ":") + entry;
    }
    if (!classPath.empty()) {
        texts.push_back("-Djava.class.path=" + classPath);
    }
    for (const std::string& property : options.properties) {
        texts.push_back("-D" + property);
    }
    texts.emplace_back("-Xrs");
    // With -Xrs the VM would open its attach socket for tools at once, on a thread of its own: not here.
    texts.emplace_back("-XX:+DisableAttachMechanism");
    texts.insert(texts.end(), options.extra.begin(), options.extra.end());
    // These options hold bare pointers into texts, so texts must be complete by now: adding to it
    // later could move the strings. Both vectors have to live until create() returns.
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        vmOptions[i].optionString = const_cast<char*>(texts[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know makes the start fail instead of being skipped, so a mistyped
    // entry in options.extra comes back as an error.
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // On success the calling thread is attached to the VM and env belongs to that thread alone.
    jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (result != JNI_OK) {
        error = "the Java VM " + library + " did not start (error " + std::to_string(result) + ")";
        return nullptr;
    }
    started = new JavaVirtualMachine(vm, env, library); // never destroyed, as the VM itself
    logAt(LogLevel::Info, "engine", "Java VM started from %s", library.c_str());
    return started;
}

} // namespace ke
