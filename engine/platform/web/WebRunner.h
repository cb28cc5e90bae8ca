// platform/web: the main loop of a web page. Launches the application as the desktop loop does (the SDL
// window is the page's canvas, drawn with WebGL through the GL ES 2 API), then hands the frames to the
// browser: one frame per animation frame (emscripten_set_main_loop), its time step the time since the last
// one (at most 0.25 s, so a tab the browser throttled does not fast-forward the game).
//
// Input: the mouse's left button and the first finger on a touch screen are the single touch; Escape is the
// back key; typed text goes to the focused text field. While a field has the focus the page shows a real
// text input over it (its place, size and font size follow the field's), so a phone brings up its keyboard;
// what is typed and deleted there goes to the field as typed text does, and the input goes away when the
// field lets the focus go. The page's visibility is the app's background and
// foreground: a hidden page stops the animation loop and pauses the music at once, a shown page resumes
// them (the window's focus does not count: a page keeps running beside other windows). When the game ends
// (the back key in the lobby), the loop stops and the page is told (Module.onGameEnded).
#pragma once

#include "platform/sdl/SdlRunner.h"

#include <functional>
#include <string>

union SDL_Event;

namespace ke {

class Application;

class WebRunner {
public:
    WebRunner() = default;
    WebRunner(const WebRunner&) = delete;
    WebRunner& operator=(const WebRunner&) = delete;

    // Launches `app` and starts the browser's frame loop. False (logged) when the launch failed.
    bool start(Application& app);

    // Called after every frame with the main thread's time that frame took, in milliseconds.
    void setFrameObserver(std::function<void(double ms)> observer) { frameObserver_ = std::move(observer); }

    // Stepped: the browser's frames only draw the scene as it stands; time passes only through advance(),
    // in whole frames of the animation interval, as on the desktop's virtual clock (HeadlessRunner). For
    // pictures that must match the desktop's frame for frame. Input is not read while stepped.
    void setStepped(bool stepped) { stepped_ = stepped; }
    bool isStepped() const { return stepped_; }
    // Steps whole frames until at least `seconds` of game time have passed, drawing none of them, then
    // draws the last one. Only while stepped; false (logged) otherwise or for a time that is not a finite
    // number from 0 to one day.
    bool advance(double seconds);

    // Ends the game now, as the end of the game does (the page is told), without waiting for a frame.
    void stop();
    bool isRunning() const { return running_; }
    // Queues the back key (pressed and released) for the next frame.
    void sendBackKey();

    SdlRunner& sdl() { return sdl_; }
    long frames() const { return frames_; }

private:
    static void tick(void* self);
    void frame();
    void handle(const SDL_Event& event);
    void finish();
    void followFocusedField();

    // Where the page's text input was last put, so it is moved only when the field moves or changes.
    struct EditorPlace {
        double x, y, w, h, font;
        std::string text;
        bool operator==(const EditorPlace& o) const {
            return x == o.x && y == o.y && w == o.w && h == o.h && font == o.font && text == o.text;
        }
    };

    SdlRunner sdl_;
    double lastMs_ = 0.0;
    long frames_ = 0;
    bool fingerDown_ = false;
    long long fingerId_ = 0;
    bool running_ = false;
    bool stepped_ = false;
    bool editorShown_ = false;
    EditorPlace editorPlace_{};
    std::function<void(double)> frameObserver_;
};

} // namespace ke
