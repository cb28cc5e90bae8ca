// The desktop window on a real X server (a private Xvfb the test starts, 1366 x 768 like a laptop's
// screen): it opens inside the screen in the design's shape, and a click that gives it the focus acts at
// once. Skipped where no Xvfb is installed.
#include "EngineTest.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "platform/Application.h"
#include "platform/sdl/SdlGLView.h"
#include "platform/sdl/SdlRunner.h"
#include "render/LayerColor.h"
#include "scene/Director.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ke;

const char* const kXvfb = "/usr/bin/Xvfb";

// Minimal application that fills the design area with one layer and records each touch as text in
// design coordinates, such as "began 320,568". The listeners reach `touches` through `this`, so
// the object must outlive them.
class TouchApp : public Application {
public:
    std::vector<std::string> touches;
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        // EXACT_FIT scales each axis on its own, so the design covers the whole window and the
        // window's centre is the design's centre.
        director->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::EXACT_FIT);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 640, 1136));
        auto* touch = EventListenerTouchOneByOne::create();
        auto record = [this](const char* what, Touch* t) {
            // Rounded, because scaling window pixels to design units seldom gives whole numbers.
            touches.push_back(std::string(what) + " " + std::to_string(std::lround(t->getLocation().x)) +
                              "," + std::to_string(std::lround(t->getLocation().y)));
        };
        touch->onTouchBegan = [record](Touch* t, Event*) {
            record("began", t);
            return true;
        };
        touch->onTouchEnded = [record](Touch* t, Event*) { record("ended", t); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, scene);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
};

// Gives each test its own X server and engine. The server must be up and DISPLAY set before the
// runner launches, since SDL reads the variable when it opens its video driver.
class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kXvfb, X_OK) != 0) {
            GTEST_SKIP() << "no " << kXvfb;
        }
        // The pipe brings the display number back from the child. Its write end stays open across
        // exec, so the server can be given it by number.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        server = ::fork();
        ASSERT_GE(server, 0);
        // In the child, execl returns only on failure; _exit then leaves without running the test
        // program's own exit handlers a second time.
        if (server == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            ::execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c;
        // Ends at the newline or at end of file. The latter works because the parent has closed
        // its own write end: if the server dies early, read returns 0 instead of blocking, and the
        // number stays empty.
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        dir = std::make_unique<kt::TempDir>();
        kt::resetEngine(dir->path());
        Director::getInstance()->setOpenGLView(nullptr);
    }
    // gtest calls this even when SetUp skipped or failed, so nothing here may assume a launched
    // window. SDL closes its connection before the server is stopped, because Xlib by default ends
    // the process when its server disappears.
    void TearDown() override {
        runner.shutdown();
        GLView::setFactory(nullptr);
        Director::getInstance()->reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The value is still -1 if the test was skipped or fork failed, and kill with -1 would
        // signal every process the user may signal.
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }

    pid_t server = -1;
    std::unique_ptr<kt::TempDir> dir;
    // Declared before the runner and so destroyed after it.
    TouchApp app;
    SdlRunner runner{"Kobal Slots"};
    LogCapture log;
};

TEST_F(X11WindowTest, OpensInsideALaptopScreenAndTheClickThatFocusesItActs) {
    ASSERT_TRUE(runner.launch(app)) << log.dump();
    SdlGLView* view = runner.getView();
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(view->getWindow()), "Kobal Slots");
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    SDL_GetWindowPosition(view->getWindow(), &x, &y);
    EXPECT_LE(h + SdlGLView::kAssumedDecorationHeight, 768);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + h, 768);
    // Width is a whole number of pixels, and one pixel more or less changes the ratio by 1/h,
    // hence the tolerance.
    EXPECT_NEAR(static_cast<double>(w) / h, 640.0 / 1136.0, 1.0 / h);
    // Works off the events caused by opening the window, so that the click below is judged by
    // itself.
    while (runner.pumpEvents() && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    }
    runner.frame(1.f / 60.f);

    SDL_SysWMinfo info;
    // SDL checks this version field and refuses the call if it isn't filled in first.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(view->getWindow(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // This is SDL's own connection, so the focus request and the events sent below reach the
    // server in the order written.
    Display* display = info.info.x11.display;
    ::Window window = info.info.x11.window;

    // The window gets the focus and, in the same moment, the click: as when the player clicks a button of
    // a window that was behind another one.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // Builds one synthetic pointer event at the window's centre. Motion and button events share
    // the layout of the fields set through xbutton; the button number overlaps is_hint, so each
    // kind sets its own after the split.
    auto send = [&](int type) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.time = CurrentTime;
        e.xbutton.x = w / 2;
        e.xbutton.y = h / 2;
        e.xbutton.same_screen = True;
        if (type == MotionNotify) {
            e.xmotion.is_hint = NotifyNormal;
            XSendEvent(display, window, True, PointerMotionMask, &e);
            return;
        }
        e.xbutton.button = Button1;
        // X reports the buttons held just before the event: none for the press, button 1 for the
        // release.
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    };
    // Motion goes first so that the pointer is already at the centre when the button goes down.
    send(MotionNotify);
    send(ButtonPress);
    send(ButtonRelease);
    XSync(display, False); // everything is in the window's queue before SDL reads it
    runner.pumpEvents();
    // Exactly one touch, in order, after a single pump. A click spent on giving the window focus
    // would leave this list empty.
    EXPECT_EQ(app.touches, (std::vector<std::string>{"began 320,568", "ended 320,568"}));
}

} // namespace
