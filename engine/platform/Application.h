// platform: the application object. The program makes one; the platform loop calls it at launch and when
// the app goes to the background or comes back.
#pragma once

namespace ke {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one running application, or none.
    static Application* getInstance();

    // Before the view is made: ask for the graphics-context attributes (GLView::setGLContextAttrs).
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

} // namespace ke
