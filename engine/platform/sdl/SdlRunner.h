// platform/sdl: the desktop main loop. Launches the application as a phone's glue does: the context
// attributes, then the window (titled as the runner was told), handed to the director, then launch finished,
// so the game finds its view already there; then runs one frame per animation interval of the director
// (sleeping until the next frame is due, never spinning) until the window is closed, Director::end() or a
// quit signal (QuitSignal).
//
// Input: the left mouse button is the single touch (down, moves while held, up), in design coordinates; a
// press in the window's margins beside the screen is none;
// Escape (and the keyboard's back key) is the back key; typed text and backspace go to the focused text
// field through TextInput, and SDL's text input is on only while a field has the focus. Losing the window's
// focus or minimising it sends the application to the background; getting it back brings it to the
// foreground.
#pragma once

#include <cstdint>
#include <string>

union SDL_Event;

namespace ke {

class Application;
class SdlGLView;

class SdlRunner {
public:
    // `windowTitle` names the window the runner opens.
    explicit SdlRunner(std::string windowTitle = "Game");
    ~SdlRunner();
    SdlRunner(const SdlRunner&) = delete;
    SdlRunner& operator=(const SdlRunner&) = delete;

    // The size the window opens at (points); 0 x 0, the default, fits it to the display.
    void setWindowSize(int width, int height) {
        windowWidth_ = width;
        windowHeight_ = height;
    }

    // Launches and runs until the end. Returns the process exit code.
    int run(Application& app);

    // The parts of run(), for tests and embedding.
    bool launch(Application& app);
    // Handles every pending window event; false once the loop should end.
    bool pumpEvents();
    void handleEvent(const SDL_Event& event);
    // One frame of dt seconds: the director's frame, drawn into the window, presented.
    void frame(float dt);
    // Ends the running scene and closes the window.
    void shutdown();

    bool isInBackground() const { return background_; }
    SdlGLView* getView() const { return view_; }

private:
    void enterBackground();
    void enterForeground();

    std::string windowTitle_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    Application* app_ = nullptr;
    SdlGLView* view_ = nullptr;
    bool mouseDown_ = false;
    bool background_ = false;
    bool quit_ = false;
};

} // namespace ke
