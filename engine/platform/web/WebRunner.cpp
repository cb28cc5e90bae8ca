/*
 * Runs a game on a web page, paced by the browser instead of a loop of its own. start() launches
 * through the inner SdlRunner and registers tick(), which calls frame(): events pass through
 * handle(), the SdlRunner steps and draws, and the page's text editor is moved to the focused
 * field. In stepped mode frame() leaves the game alone and advance() moves time. finish() undoes
 * what start() registered and tells the page last.
 */
#include "platform/web/WebRunner.h"

#include "base/Log.h"
#include "input/TextInput.h"
#include "input/TouchInput.h"
#include "platform/sdl/SdlGLView.h"
#include "scene/Director.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

// The page's side (WebRunner.js).
extern "C" {
void kobal_web_game_ended();
// Shows the page's text input over the field (fractions of the canvas from its top-left corner, the font
// size a fraction of the canvas height) holding `text`, or moves it there.
void kobal_web_editor_show(double x, double y, double w, double h, double fontSize, const char* text);
void kobal_web_editor_hide();
}

namespace ke {

namespace {

constexpr int kTouchId = 0;

// Hands the event straight to the SdlRunner, because handle() drops these kinds. Queuing it would
// not do: a hidden page gets no animation frames to drain the queue.
EM_BOOL visibilityChanged(int /*eventType*/, const EmscriptenVisibilityChangeEvent* event, void* self) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event->hidden ? SDL_WINDOWEVENT_HIDDEN : SDL_WINDOWEVENT_SHOWN;
    static_cast<WebRunner*>(self)->sdl().handleEvent(e);
    return EM_FALSE;
}

} // namespace

bool WebRunner::start(Application& app) {
    // A finger is handled as a finger, not also as SDL's made-up mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (!sdl_.launch(app)) {
        KE_LOG_ERROR("WebRunner: the game did not start");
        // A failed launch may leave a retained view, which this releases.
        sdl_.shutdown();
        return false;
    }
    // The browser holds `this` as a plain pointer here and in the main loop, so the runner must
    // stay alive until finish() unregisters both.
    emscripten_set_visibilitychange_callback(this, EM_FALSE, visibilityChanged);
    running_ = true;
    // Makes the first time step count from the end of the launch.
    lastMs_ = emscripten_get_now();
    // 0 frames a second: the browser's animation frames set the pace; the call returns at once.
    emscripten_set_main_loop_arg(&WebRunner::tick, this, 0, 0);
    return true;
}

void WebRunner::tick(void* self) {
    static_cast<WebRunner*>(self)->frame();
}

void WebRunner::handle(const SDL_Event& event) {
    SdlGLView* view = sdl_.getView();
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return; // the page's visibility decides (visibilityChanged)
        default:
            break;
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!view) {
            return;
        }
        int w = 0, h = 0;
        // SDL gives finger positions as fractions of the window, while windowToDesign() takes
        // points: x = 0.25 in a window 800 wide becomes 200.
        SDL_GetWindowSize(view->getWindow(), &w, &h);
        Vec2 at = view->windowToDesign(event.tfinger.x * static_cast<float>(w),
                                       event.tfinger.y * static_cast<float>(h));
        long long id = static_cast<long long>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) {
            // With finger 5 down, finger 7's press is ignored and its moves and release fail the
            // id test. If 5 lifts first, 7 does not take over; the next new press does.
            if (!fingerDown_) {
                fingerDown_ = true;
                fingerId_ = id;
                TouchInput::getInstance().began(kTouchId, at);
            }
        } else if (fingerDown_ && id == fingerId_) {
            if (event.type == SDL_FINGERMOTION) {
                TouchInput::getInstance().moved(kTouchId, at);
            } else {
                fingerDown_ = false;
                TouchInput::getInstance().ended(kTouchId, at);
            }
        }
        return;
    }
    default:
        break;
    }
    sdl_.handleEvent(event);
}

bool WebRunner::advance(double seconds) {
    if (!running_ || !stepped_) {
        KE_LOG_ERROR("WebRunner: time advances by itself unless the runner is stepped");
        return false;
    }
    // The isfinite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
        KE_LOG_ERROR("WebRunner: cannot advance by %f seconds", seconds);
        return false;
    }
    Director* director = Director::getInstance();
    double interval = director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60.0;
    float dt = static_cast<float>(interval);
    // Rounds up to whole frames; the small subtraction keeps rounding error from adding one. At
    // 1/60 s, 0.5 s gives 30 frames and 0.51 s (30.6) gives 31; 0 s gives none and only redraws.
    double frames = std::ceil(seconds / interval - 1e-6);
    for (double i = 0; i < frames && !director->isEndRequested(); ++i) {
        director->mainLoop(dt, Director::FrameDrawing::WhenAsked);
        ++frames_;
    }
    if (SdlGLView* view = sdl_.getView()) {
        // The steps may have changed the design size or viewport, so the renderer is synced after
        // them and before drawing.
        view->syncRenderer();
    }
    director->drawFrame();
    return true;
}

void WebRunner::frame() {
    if (!running_) {
        return;
    }
    if (stepped_) {
        // The canvas keeps showing the frame advance() drew: nothing is drawn, nothing moves. The observer
        // still hears of the first frame (the page is up).
        if (frames_ == 0) {
            ++frames_;
            if (frameObserver_) {
                frameObserver_(0.0);
            }
        }
        return;
    }
    double start = emscripten_get_now();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Goes through handle() rather than the SdlRunner's pumpEvents(), so fingers and window
        // focus get the page's treatment.
        handle(event);
    }
    // The lower bound guards against a clock that steps back. The cap also covers leaving stepped
    // mode, during which lastMs_ is not updated.
    float dt = static_cast<float>(std::min(0.25, std::max(0.0, (start - lastMs_) / 1000.0)));
    lastMs_ = start;
    sdl_.frame(dt);
    ++frames_;
    // Follows the frame, so the editor takes the field's new position.
    followFocusedField();
    if (frameObserver_) {
        frameObserver_(emscripten_get_now() - start);
    }
    // Comes last because finish() closes the window that the steps above use.
    if (Director::getInstance()->isEndRequested()) {
        finish();
    }
}

void WebRunner::stop() {
    if (running_) {
        finish();
    }
}

// The zeroed event has repeat 0, which SdlRunner::handleEvent() requires before it dispatches a
// key; SDLK_AC_BACK then maps to KEY_BACK.
void WebRunner::sendBackKey() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_AC_BACK;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        SDL_PushEvent(&e);
    }
}

void WebRunner::followFocusedField() {
    TextInputLook look;
    TextInputDelegate* focused = TextInput::getInstance().getFocused();
    SdlGLView* view = sdl_.getView();
    // `look` is filled only if a field has the focus and a view exists; a field that declines to
    // describe itself hides the editor.
    bool shown = focused && view && focused->describeInput(look);
    if (!shown) {
        if (editorShown_) {
            editorShown_ = false;
            kobal_web_editor_hide();
        }
        return;
    }
    Size design = view->getDesignResolutionSize();
    if (design.width <= 0.f || design.height <= 0.f) {
        return;
    }
    double x = look.box.origin.x / design.width;
    // Design y runs up from the bottom, the page's down from the top, so the box's top edge is
    // flipped: y 100 and height 50 in a design 1136 high give 1 - 150/1136, about 0.868.
    double y = 1.0 - (look.box.origin.y + look.box.size.height) / design.height;
    double w = look.box.size.width / design.width;
    double h = look.box.size.height / design.height;
    double font = look.fontSize / design.height;
    EditorPlace place{x, y, w, h, font, look.text};
    // The text is compared too, so an edit calls the page again even when the field has not moved.
    if (editorShown_ && place == editorPlace_) {
        return;
    }
    editorShown_ = true;
    editorPlace_ = place;
    kobal_web_editor_show(x, y, w, h, font, look.text.c_str());
}

void WebRunner::finish() {
    // Cleared first, so a later stop() or tick does nothing and the page is not told twice.
    running_ = false;
    if (editorShown_) {
        editorShown_ = false;
        kobal_web_editor_hide();
    }
    emscripten_cancel_main_loop();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    sdl_.shutdown();
    KE_LOG_INFO("WebRunner: the game has ended");
    kobal_web_game_ended();
}

} // namespace ke

// What the page's text input hands over: typed text (UTF-8) and deletions, as the keyboard's would be.
extern "C" {

EMSCRIPTEN_KEEPALIVE void kobal_web_editor_typed(const char* utf8) {
    if (utf8) {
        ke::TextInput::getInstance().insertText(utf8);
    }
}

EMSCRIPTEN_KEEPALIVE void kobal_web_editor_deleted(int characters) {
    // The focus is checked before each deletion, since handling one may take it away. Zero or a
    // negative count deletes nothing.
    for (int i = 0; i < characters && ke::TextInput::getInstance().hasFocus(); ++i) {
        ke::TextInput::getInstance().deleteBackward();
    }
}

} // extern "C"
