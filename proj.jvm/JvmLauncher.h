// Runs the game under a Java VM started in this process (kobal-slots --jvm): the VM loads the Java host's
// classes (kobal-host.jar), becomes the game's host, and the game's natives are bound to those classes.
// The game then starts from Java, through the glue's start entry, as the phone's host would start it.
#pragma once

#include <string>
#include <vector>

namespace JvmLauncher {

struct Options {
    bool headless = false;               // the Java host confirms purchases at once
    std::string language;                // "zh", "en" or "" for the locale's
    std::vector<std::string> classPath;  // more jars or folders after the host's (tests add theirs)
    std::vector<std::string> vmOptions;  // further VM options (-Xcheck:jni, ...)
    std::vector<std::string> properties; // further "name=value" system properties
};

// The Java host's jar: beside the program, else with the installed content (share/games/kobal-slots/ of
// the program's prefix, as the package installs it), else where the build wrote it. "" when none is there.
std::string findHostJar();

// Starts the VM (the first call only: one VM per process), installs the JNI host as the game's host and
// binds the natives. False with the reason: no VM library, no host jar, a VM that does not start, classes or
// natives that cannot be bound.
bool start(const Options& options, std::string& error);

// Calls the start entry from Java (KobalNativeGlue.startGame) on this thread. False when the call fails
// (logged).
bool startGameFromJava();

} // namespace JvmLauncher
