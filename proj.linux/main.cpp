// kobal-slots: the desktop program. Plays the game in a window, or headless on a virtual clock, optionally
// driven by a script (see the README).
#include "ContentLocator.h"
#include "DataDirLock.h"
#include "DesktopHost.h"
#include "DesktopOverlay.h"
#include "JvmLauncher.h"
#include "KobalNatives.h"
#include "Kobal_Sqlite.h"
#include "OpenScreen.h"
#include "ProgramOptions.h"
#include "RunStats.h"
#include "ScreenLoader.h"
#include "ScriptRunner.h"
#include "StartEntry.h"
#include "audio/AudioPlayer.h"
#include "audio/SdlMixerAudioBackend.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Application.h"
#include "platform/HeadlessRunner.h"
#include "platform/OffscreenGL.h"
#include "platform/QuitSignal.h"
#include "platform/sdl/SdlGLView.h"
#include "platform/sdl/SdlRunner.h"
#include "render/Image.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds keep every shared library loaded (dlclose does nothing), as the test programs do: SDL
// and the GL driver unload libraries as they shut down, and what those libraries still held would look
// like leaks the checker cannot even name.
extern "C" int dlclose(void*) {
    return 0;
}
#endif

namespace {

// Headless: the virtual clock, drawing offscreen when GL can be had without a display. Only the frames
// something looks at are drawn (a 'shot' step, a screen capture), so a long run goes at the speed of the
// simulation.
int runHeadless(ke::Application& app, const ProgramOptions& o, RunStats* stats,
                ke::SdlMixerAudioBackend* recording) {
    std::unique_ptr<ke::OffscreenGL> gl = ke::OffscreenGL::create(640, 1136);
    if (gl) {
        gl->install();
    } else {
        ke::logAt(ke::LogLevel::Warning, "main", "no offscreen GL: nothing is drawn and 'shot' steps fail");
    }
    ke::HeadlessRunner runner;
    runner.setFrameDrawing(ke::Director::FrameDrawing::WhenAsked);
    if (recording && recording->isDeviceOpen()) {
        // SDL's disk driver writes the mix to a file, faster than real time. The mix is held (main holds it
        // from the moment the device opens) but while the game waits for it to reach the frame just run, so
        // each sound is recorded when the game played it, however long a frame or the start takes.
        const double start = runner.time() - recording->mixedSeconds();
        runner.setFrameHooks(nullptr, [recording, &runner, start] {
            recording->releaseMix();
            const bool reached = recording->waitForMix(runner.time() - start);
            recording->holdMix();
            if (!reached) {
                ke::logAt(ke::LogLevel::Warning, "main",
                          "the sound device stopped mixing; the recording may lag");
            }
        });
        ke::logAt(ke::LogLevel::Info, "main", "headless: the mix is recorded in step with the game (%s)",
                  std::getenv("SDL_DISKAUDIOFILE") ? std::getenv("SDL_DISKAUDIOFILE") : "sdlaudio.raw");
    }
    int status = 0;
    if (!runner.launch(app)) {
        std::fprintf(stderr, "kobal-slots: the game did not start\n");
        status = 1;
    } else if (!o.script.empty()) {
        ScriptRunner::Screenshot shot;
        if (gl) {
            shot = [&gl, &runner](const std::string& path, std::string& whyNot) {
                if (runner.isStopped()) {
                    whyNot = "the run was stopped by a signal"; // nothing more is written after it
                    return false;
                }
                // The frame as the game stands now, whether or not the last frame was drawn.
                if (!ke::Director::getInstance()->drawFrame()) {
                    whyNot = "there is no scene to draw";
                    return false;
                }
                return ke::writePNG(path, gl->readPixels(), whyNot);
            };
        }
        ke::logAt(ke::LogLevel::Info, "main", "headless: running the script %s", o.script.c_str());
        ScriptRunner script(runner, shot);
        status = script.runFile(o.script);
        if (status != 0) {
            std::fprintf(stderr, "kobal-slots: %s\n", script.error().c_str());
        }
    } else {
        ke::logAt(ke::LogLevel::Info, "main", "headless: running %g s of game time", o.seconds);
        runner.advance(o.seconds);
    }
    if (stats) {
        stats->finish();
    }
    if (recording) {
        recording->stopWaitingForGame(); // the scene's end may stop sounds, from outside a frame
        recording->releaseMix();
    }
    ke::Director::getInstance()->reset();
    ke::TextureCache::getInstance()->removeAllTextures(); // while the GL context still exists
    ke::Director::getInstance()->setRenderer(nullptr);
    return status;
}

const char* const kHeadlessHint =
    "kobal-slots: no display to open a window on. Run the game headless instead, for example:\n"
    "  kobal-slots --headless --seconds 5\n"
    "  kobal-slots --headless --script steps.txt\n"
    "    (steps: wait, tap, drag, key, type, shot, dump, background, foreground, quit; see the README)\n";

// In a window: SDL with a GL context, the mouse as the finger, Escape as the back key.
int runWindow(ke::Application& app) {
    if (DesktopHost* host = DesktopHost::getInstance()) {
        DesktopOverlay::install(*host); // advertisement and purchase stand-ins on screen
    } else {
        KobalNatives::setPurchaseDialog(DesktopOverlay::confirmPurchase); // the Java host asks the same way
    }
    ke::SdlGLView::installAsFactory();
    ke::SdlRunner runner("Kobal Slots"); // the window is there, titled, before the game launches
    int status = runner.run(app);
    if (status != 0 && !runner.getView()) {
        std::fprintf(stderr, "kobal-slots: %s\n", ke::SdlGLView::getLastError().c_str());
        std::fputs(kHeadlessHint, stderr);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    ke::QuitSignal::install(); // before SDL starts, so the signals stay ours
    ProgramOptions o;
    std::string error;
    if (!o.parse(argc, argv, error)) {
        std::fprintf(stderr, "kobal-slots: %s\n", error.c_str());
        if (error.rfind("unknown option", 0) == 0) {
            std::fputs(programUsage(), stderr);
        }
        return 2;
    }
    if (o.help) {
        std::fputs(programUsage(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("kobal-slots %s\n", programVersion());
        return 0;
    }
    if (!o.check(std::getenv("KOBAL_DATA_DIR"), error)) {
        std::fprintf(stderr, "kobal-slots: %s\n", error.c_str());
        return 2;
    }
    ke::FileUtils* files = ke::FileUtils::getInstance();
    std::string resources = ContentLocator::find(o.resources, ContentLocator::runningProgram(), error);
    if (resources.empty()) {
        std::fprintf(stderr, "kobal-slots: %s\n", error.c_str());
        return 1;
    }
    // Absolute, as content paths found through it are opened as they stand.
    files->setSearchPaths({ke::FileUtils::absolutePath(resources)});
    if (!o.dataDir.empty()) {
        files->setWritablePath(o.dataDir);
    }

    // A window needs a display; without one, say so before anything is opened or started.
    if (!o.headless) {
        // Known to the desktop by the name of its desktop entry, so the panel shows the game's icon.
        ke::SdlGLView::setWindowClass(KOBAL_APP_ID);
        if (std::string why; !ke::SdlGLView::initVideo(why)) {
            std::fprintf(stderr, "kobal-slots: %s\n", why.c_str());
            std::fputs(kHeadlessHint, stderr);
            return 1;
        }
    }

    std::string dataDir = files->getWritablePath();
    if (dataDir.empty()) {
        std::fprintf(stderr, "kobal-slots: no folder for the save: HOME is not set and this user has no home "
                             "directory; give one with --data-dir DIR or KOBAL_DATA_DIR\n");
        return 1;
    }
    std::unique_ptr<DataDirLock> lock;
    switch (DataDirLock::acquire(dataDir, lock, error)) {
    case DataDirLock::Result::Held:
        break;
    case DataDirLock::Result::Busy:
        std::fprintf(stderr, "kobal-slots: %s; end it first, or give this one another --data-dir\n",
                     error.c_str());
        return 1;
    case DataDirLock::Result::Unavailable:
        ke::logAt(ke::LogLevel::Warning, "main", "%s; a second copy of the game would not be noticed",
                  error.c_str());
        break;
    }

    if (o.jvm) {
        JvmLauncher::Options java;
        java.headless = o.headless;
        java.language = o.lang;
        if (!JvmLauncher::start(java, error)) {
            std::fprintf(stderr, "kobal-slots: --jvm: %s\n", error.c_str());
            return 1;
        }
    } else {
        DesktopHost* host = DesktopHost::install();
        if (!o.lang.empty()) {
            host->setLanguage(o.lang);
        }
    }
    if (o.headless) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0); // headless runs decode and mix, but play to no device
    }
    // Headless on SDL's disk driver records the mix; it then runs at about six times real speed (4 ms a
    // buffer of 23 ms) unless SDL_DISKAUDIODELAY says otherwise.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool recordsMix = o.headless && !o.mute && driver && std::strcmp(driver, "disk") == 0;
    if (recordsMix) {
        ::setenv("SDL_DISKAUDIODELAY", "4", 0);
    }
    ke::SdlMixerAudioBackend* recording = nullptr;
    if (!o.mute) {
        auto backend = std::make_unique<ke::SdlMixerAudioBackend>();
        recording = recordsMix ? backend.get() : nullptr;
        if (recording) {
            recording->holdMix(); // nothing is recorded before the game's first frame
        }
        ke::AudioPlayer::setBackend(std::move(backend));
    }

    // --open starts the game straight into one piece; otherwise the start entry makes the game as the
    // host's glue does (under --jvm, called from Java).
    std::unique_ptr<OpenApplication> opened;
    if (o.open.target) {
        opened = std::make_unique<OpenApplication>(o.open);
    } else if (o.jvm) {
        if (!JvmLauncher::startGameFromJava()) {
            std::fprintf(stderr,
                         "kobal-slots: --jvm: the Java host could not start the game (see the log)\n");
            return 1;
        }
    } else {
        ScreenLoader::setPreloading(!o.headless);
        kobal_app_init(nullptr, nullptr);
    }
    ke::Application* app = ke::Application::getInstance();
    std::unique_ptr<RunStats> stats;
    if (o.stats) {
        stats = std::make_unique<RunStats>();
        stats->install();
    }
    int status = o.headless ? runHeadless(*app, o, stats.get(), recording) : runWindow(*app);
    if (stats) {
        std::fputs(stats->report().c_str(), stdout);
        std::fflush(stdout);
    }
    // Whatever the game holds is stored before it ends; if it cannot be, the player is told.
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    if (!record->finishSaving()) {
        const int64_t bought = record->unsavedPurchases();
        std::fprintf(stderr, "kobal-slots: your progress could not be saved (%s); ",
                     Kobal_Sqlite::problemText(record->saveProblem()));
        if (bought > 0) {
            std::fprintf(stderr, "%lld coins bought in this run are not stored\n",
                         static_cast<long long>(bought));
        } else {
            std::fprintf(stderr, "the save holds the progress as it was last stored\n");
        }
        return 1;
    }
    if (int signal = ke::QuitSignal::received()) {
        ke::logAt(ke::LogLevel::Info, "main", "stopped by signal %d (%s)", signal, strsignal(signal));
        return 128 + signal;
    }
    return status;
}
