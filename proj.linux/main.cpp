// kobal-slots: the desktop program. Plays the game in a window, or headless on a virtual clock, optionally
// driven by a script (see the README).
#include "DesktopHost.h"
#include "DesktopOverlay.h"
#include "ScriptRunner.h"
#include "StartEntry.h"
#include "audio/AudioPlayer.h"
#include "audio/SdlMixerAudioBackend.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Application.h"
#include "platform/HeadlessRunner.h"
#include "platform/OffscreenGL.h"
#include "platform/sdl/SdlGLView.h"
#include "platform/sdl/SdlRunner.h"
#include "render/Image.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Options {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string lang;
    std::string resources;
    double seconds = -1; // headless without a script: how long to run
    bool mute = false;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: kobal-slots [options]\n"
                 "  --headless           run without a window on a virtual clock (offscreen rendering)\n"
                 "  --script FILE        run the steps of FILE (implies --headless); see the README\n"
                 "  --seconds S          headless without a script: run S seconds of game time (default 10)\n"
                 "  --data-dir DIR       where the save and preferences live (default: the XDG data dir)\n"
                 "  --lang zh|en         interface language (default: from the locale)\n"
                 "  --resources DIR      the built Resources/ folder (default: found beside the program)\n"
                 "  --mute               no sound device\n"
                 "  --help               this text\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kobal-slots: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            if (!value(o.script)) {
                return false;
            }
            o.headless = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) {
                return false;
            }
        } else if (a == "--lang") {
            if (!value(o.lang)) {
                return false;
            }
            if (o.lang != "zh" && o.lang != "en") {
                std::fprintf(stderr, "kobal-slots: --lang takes zh or en, not '%s'\n", o.lang.c_str());
                return false;
            }
        } else if (a == "--resources") {
            if (!value(o.resources)) {
                return false;
            }
        } else if (a == "--seconds") {
            if (!value(v)) {
                return false;
            }
            char* end = nullptr;
            o.seconds = std::strtod(v.c_str(), &end);
            if (!end || *end || o.seconds < 0) {
                std::fprintf(stderr, "kobal-slots: --seconds takes a number of seconds\n");
                return false;
            }
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "kobal-slots: unknown option '%s'\n", a.c_str());
            usage(stderr);
            return false;
        }
    }
    return true;
}

bool isDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resources/ beside the program in the build tree, or share/kobal-slots/Resources of an install.
std::string findResources(const std::string& given) {
    if (!given.empty()) {
        return given;
    }
    char exe[4096] = {0};
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(".");
    dir = dir.substr(0, dir.find_last_of('/'));
    for (const std::string& candidate :
         {dir + "/../Resources", dir + "/../share/kobal-slots/Resources", dir + "/Resources"}) {
        if (isDir(candidate)) {
            return candidate;
        }
    }
    return KOBAL_BUILD_RESOURCES_DIR;
}

// Headless: the virtual clock, drawing offscreen when GL can be had without a display.
int runHeadless(ke::Application& app, const Options& o) {
    std::unique_ptr<ke::OffscreenGL> gl = ke::OffscreenGL::create(640, 1136);
    if (gl) {
        gl->install();
    } else {
        ke::logAt(ke::LogLevel::Warning, "main", "no offscreen GL: nothing is drawn and 'shot' steps fail");
    }
    ke::HeadlessRunner runner;
    int status = 0;
    if (!runner.launch(app)) {
        std::fprintf(stderr, "kobal-slots: the game did not start\n");
        status = 1;
    } else if (!o.script.empty()) {
        ScriptRunner::Screenshot shot;
        if (gl) {
            shot = [&gl](const std::string& path, std::string& whyNot) {
                return ke::writePNG(path, gl->readPixels(), whyNot);
            };
        }
        ScriptRunner script(runner, shot);
        status = script.runFile(o.script);
        if (status != 0) {
            std::fprintf(stderr, "kobal-slots: %s\n", script.error().c_str());
        }
    } else {
        runner.advance(o.seconds >= 0 ? o.seconds : 10.0);
    }
    ke::Director::getInstance()->reset();
    ke::TextureCache::getInstance()->removeAllTextures(); // while the GL context still exists
    ke::Director::getInstance()->setRenderer(nullptr);
    return status;
}

const char* const kHeadlessHint =
    "kobal-slots: no display to open a window on. Run the game headless instead, for example:\n"
    "  kobal-slots --headless --seconds 5\n"
    "  kobal-slots --headless --script steps.txt   (steps: wait, tap, drag, key, type, shot, dump, quit;\n"
    "                                              see the README)\n";

// In a window: SDL with a GL context, the mouse as the finger, Escape as the back key.
int runWindow(ke::Application& app) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        std::fputs(kHeadlessHint, stderr);
        return 1;
    }
    DesktopOverlay::install(*DesktopHost::getInstance()); // advertisement and purchase stand-ins on screen
    ke::SdlGLView::installAsFactory();
    ke::SdlRunner runner;
    int status = runner.run(app);
    if (status != 0 && !runner.getView()) {
        std::fputs(kHeadlessHint, stderr);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        return 2;
    }
    ke::FileUtils* files = ke::FileUtils::getInstance();
    std::string resources = findResources(o.resources);
    if (!isDir(resources)) {
        std::fprintf(
            stderr,
            "kobal-slots: no Resources folder at %s (build the 'resources' target, or pass --resources)\n",
            resources.c_str());
        return 1;
    }
    files->setSearchPaths({resources});
    if (!o.dataDir.empty()) {
        files->setWritablePath(o.dataDir);
    }

    DesktopHost* host = DesktopHost::install();
    if (!o.lang.empty()) {
        host->setLanguage(o.lang);
    }
    if (o.headless) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0); // headless runs decode and mix, but play to no device
    }
    if (!o.mute) {
        ke::AudioPlayer::setBackend(std::make_unique<ke::SdlMixerAudioBackend>());
    }

    kobal_app_init(nullptr, nullptr);
    ke::Application* app = ke::Application::getInstance();
    return o.headless ? runHeadless(*app, o) : runWindow(*app);
}
