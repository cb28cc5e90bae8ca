/*
 * Runs a game in an SDL window. launch() sets up the view, renderer and text input, pumpEvents()
 * drains SDL's queue through handleEvent(), and frame() steps the director and presents the
 * picture; run() chains these and paces them. They share view_, which launch() retains and
 * shutdown() releases, and quit_, which ends the loop when pumpEvents() next reports. A caller
 * driving the parts itself must launch first and shut down last, even after a failed launch.
 */
#include "platform/sdl/SdlRunner.h"

#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/TextInput.h"
#include "input/TouchInput.h"
#include "platform/Application.h"
#include "platform/QuitSignal.h"
#include "platform/sdl/SdlGLView.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace ke {

namespace {

// Down, move and up carry the same id, so they refer to one touch.
constexpr int kMouseTouchId = 0;

// Writes `out` only when it returns true; for an unmapped key the caller must not read it.
bool keyCode(SDL_Keycode sym, EventKeyboard::KeyCode& out) {
    using K = EventKeyboard::KeyCode;
    switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        out = K::KEY_BACK;
        return true;
    case SDLK_BACKSPACE:
        out = K::KEY_BACKSPACE;
        return true;
    case SDLK_TAB:
        out = K::KEY_TAB;
        return true;
    case SDLK_RETURN:
        out = K::KEY_RETURN;
        return true;
    case SDLK_KP_ENTER:
        out = K::KEY_ENTER;
        return true;
    case SDLK_SPACE:
        out = K::KEY_SPACE;
        return true;
    case SDLK_LEFT:
        out = K::KEY_LEFT_ARROW;
        return true;
    case SDLK_RIGHT:
        out = K::KEY_RIGHT_ARROW;
        return true;
    case SDLK_UP:
        out = K::KEY_UP_ARROW;
        return true;
    case SDLK_DOWN:
        out = K::KEY_DOWN_ARROW;
        return true;
    case SDLK_DELETE:
        out = K::KEY_DELETE;
        return true;
    case SDLK_MENU:
        out = K::KEY_MENU;
        return true;
    case SDLK_PAUSE:
        out = K::KEY_PAUSE;
        return true;
    default:
        return false;
    }
}

} // namespace

SdlRunner::SdlRunner(std::string windowTitle) : windowTitle_(std::move(windowTitle)) {}

// After run() has shut down, view_ is null and this merely clears app_ again.
SdlRunner::~SdlRunner() {
    shutdown();
}

bool SdlRunner::launch(Application& app) {
    app_ = &app;
    // Comes before any game code, so a view the game makes through GLView::create is an SdlGLView,
    // which the cast below requires.
    SdlGLView::installAsFactory();
    app.initGLContextAttrs();
    Director* director = Director::getInstance();
    // The window exists before the game launches, as a phone's view does; a game that makes its own view
    // anyway (one it made before the runner started) keeps it.
    if (!director->getOpenGLView()) {
        if (SdlGLView* window = SdlGLView::create(windowTitle_, windowWidth_, windowHeight_)) {
            window->autorelease();
            director->setOpenGLView(window);
        }
    }
    // Null both when the director has no view and when its view is of another class; either way
    // the launch fails.
    view_ = dynamic_cast<SdlGLView*>(director->getOpenGLView());
    if (!view_) {
        KE_LOG_ERROR("SdlRunner: no window to draw into");
        return false;
    }
    // The runner's own reference keeps view_ valid until shutdown(), even if the director lets go
    // of the view earlier.
    view_->retain();
    director->setRenderer(view_->getRenderer());
    // Text input only while a field holds the focus (it would otherwise turn keys into text). SDL switches
    // it on when video starts.
    if (!TextInput::getInstance().hasFocus()) {
        SDL_StopTextInput();
    }
    // The callback captures nothing, so it does not depend on this runner's lifetime.
    TextInput::getInstance().setFocusChangedCallback([](bool focused) {
        if (focused) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    bool launched = app.applicationDidFinishLaunching();
    if (!launched) {
        KE_LOG_ERROR("SdlRunner: the application did not finish launching");
    }
    // On false the view is still retained and the director still points at it, so the caller has
    // to call shutdown().
    return launched;
}

void SdlRunner::enterBackground() {
    // Minimising can bring both a focus loss and a minimise event; the flag lets the application
    // hear of it once.
    if (background_) {
        return;
    }
    background_ = true;
    // The press is forgotten along with the cancelled touches, so a later button release does not
    // end a touch that no longer exists.
    mouseDown_ = false;
    TouchInput::getInstance().cancelAll();
    if (app_) {
        app_->applicationDidEnterBackground();
    }
}

void SdlRunner::enterForeground() {
    if (!background_) {
        return;
    }
    background_ = false;
    if (app_) {
        app_->applicationWillEnterForeground();
    }
}

void SdlRunner::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // SDL sends this for size changes made by the program as well as by the user.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (view_) {
                view_->updateDrawableSize();
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL_TOUCH_MOUSEID marks mouse events SDL makes up from touches; they are not taken as
        // presses.
        if (event.button.button == SDL_BUTTON_LEFT && view_ && event.button.which != SDL_TOUCH_MOUSEID &&
            view_->isOnScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y))) {
            mouseDown_ = true;
            TouchInput::getInstance().began(kMouseTouchId,
                                            view_->windowToDesign(static_cast<float>(event.button.x),
                                                                  static_cast<float>(event.button.y)));
        }
        break;
    case SDL_MOUSEMOTION:
        // There is no margin test here: a drag that began on the screen goes on being reported
        // outside it.
        if (mouseDown_ && view_) {
            TouchInput::getInstance().moved(kMouseTouchId,
                                            view_->windowToDesign(static_cast<float>(event.motion.x),
                                                                  static_cast<float>(event.motion.y)));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // Without mouseDown_, a release after a press in the margin would end a touch that never
        // began.
        if (event.button.button == SDL_BUTTON_LEFT && mouseDown_ && view_) {
            mouseDown_ = false;
            TouchInput::getInstance().ended(kMouseTouchId,
                                            view_->windowToDesign(static_cast<float>(event.button.x),
                                                                  static_cast<float>(event.button.y)));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool pressed = event.type == SDL_KEYDOWN;
        // SDL does not deliver backspace as text input, so it is handled as a key. The first press
        // is also dispatched as KEY_BACKSPACE below.
        if (pressed && event.key.keysym.sym == SDLK_BACKSPACE && TextInput::getInstance().hasFocus()) {
            TextInput::getInstance().deleteBackward(); // repeats while held, as typing does
        }
        EventKeyboard::KeyCode code;
        // A held key is dispatched once. `code` is uninitialised until keyCode() returns true.
        if (event.key.repeat == 0 && keyCode(event.key.keysym.sym, code)) {
            Director::getInstance()->getEventDispatcher()->dispatchKey(code, pressed);
        }
        break;
    }
    case SDL_TEXTINPUT:
        TextInput::getInstance().insertText(event.text.text);
        break;
    default:
        break;
    }
}

bool SdlRunner::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
    }
    Director* director = Director::getInstance();
    // These ends arrive without an SDL event, so they are checked after the queue is empty.
    if (director->isEndRequested() || (view_ && view_->isCloseRequested()) || QuitSignal::received()) {
        quit_ = true;
    }
    return !quit_;
}

void SdlRunner::frame(float dt) {
    Director* director = Director::getInstance();
    if (view_) {
        view_->syncRenderer();
    }
    // Decided before mainLoop(), so changes made during the frame do not affect it. Swapping with
    // nothing drawn would show a back buffer of undefined content.
    bool draws = director->isAnimating() && director->getRenderer() != nullptr && director->getRunningScene();
    director->mainLoop(dt);
    if (draws && view_) {
        view_->swapBuffers();
    }
}

int SdlRunner::run(Application& app) {
    if (!launch(app)) {
        shutdown();
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    Director* director = Director::getInstance();
    auto last = Clock::now();
    auto next = last;
    while (pumpEvents()) {
        auto now = Clock::now();
        // A long stall (a debugger, a dragged window) must not fast-forward the game.
        float dt = std::min(0.25f, std::chrono::duration<float>(now - last).count());
        // Real time is kept here, so what the cap cut off is dropped: a 2 s stall advances the
        // game 0.25 s and the other 1.75 s are lost.
        last = now;
        frame(dt);
        if (director->isEndRequested()) {
            break;
        }
        double interval = director->getAnimationInterval();
        if (interval <= 0.0) {
            interval = 1.0 / 60.0;
        }
        // Counted from the previous due time, not from now, so small oversleeps do not add up. At
        // 1/60 s, a frame that took 5 ms is followed by a sleep of about 11.7 ms.
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
        now = Clock::now();
        if (next < now) {
            next = now; // late: do not try to catch up with a burst of frames
        } else {
            std::this_thread::sleep_until(next);
        }
    }
    shutdown();
    return 0;
}

// The order matters: the director is reset while the window and its GL context still exist, then
// loses its pointers to them, and only then is the view released. A second call finds view_ null
// and skips all that.
void SdlRunner::shutdown() {
    Director* director = Director::getInstance();
    if (view_) {
        TextInput::getInstance().setFocusChangedCallback(nullptr);
        director->reset();
        // A renderer or view that someone else has since given the director is left in place.
        if (director->getRenderer() == view_->getRenderer()) {
            director->setRenderer(nullptr);
        }
        if (director->getOpenGLView() == view_) {
            director->setOpenGLView(nullptr);
        }
        view_->release();
        view_ = nullptr;
        // SDL counts subsystem starts; this gives back one start of video, after the runner has
        // let go of the window.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    app_ = nullptr;
}

} // namespace ke
