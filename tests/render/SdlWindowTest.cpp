// The desktop window and loop on SDL's offscreen video driver (no display needed): the window made before
// the game launches, context attributes, the default size on the display, resizing with the picture kept
// in shape, mouse as the touch, Escape as back, typed text, background and foreground, and the loop's end.
#include "EngineTest.h"
#include "PictureChecks.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/TextInput.h"
#include "input/Touch.h"
#include "platform/Application.h"
#include "platform/sdl/SdlGLView.h"
#include "platform/sdl/SdlRunner.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ke;

// Drives SdlRunner with hand-built SDL events and checks what the game hears and what reaches the
// framebuffer. The fixture owns one WindowApp and one SdlRunner; launch() calls back into the app,
// which notes the calls and builds a scene whose listeners turn touches and keys into strings.
// Tests hand events to handleEvent() or to SDL's queue, then compare those strings, or draw a
// frame and read its pixels. Director, the GLView factory and TextInput are shared by the whole
// process, so what a test leaves in them has to be undone before the next one.
class WindowApp : public Application {
public:
    std::vector<std::string> calls;
    std::vector<std::string> touches;
    std::vector<std::string> keys;
    // Negative means no ending timer is scheduled. Set it before launching, since it is read while
    // the scene is built.
    int endAfterFrames = -1;
    std::vector<unsigned int> endFrames; // the director's frame count each time the ending timer ran
    // Colour bits first, then 24 of depth and 8 of stencil. Tests that change them do so before
    // launch(), because a GL context cannot gain or lose these bits once it is made.
    GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
    // A green field with a triangular hole cut by an inverted clip over the right half.
    bool holedField = false;

    void initGLContextAttrs() override {
        calls.push_back("attrs");
        GLView::setGLContextAttrs(attrs);
    }
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        // The wording tells whether the runner had already set a view, so one string checks the
        // order of window and launch.
        calls.push_back(director->getOpenGLView() ? "launch into a window" : "launch");
        if (!director->getOpenGLView()) {
            director->setOpenGLView(GLView::create("My Game"));
        }
        // The recorded touch positions are in this 640 x 1136 space, whatever the window's size.
        director->getOpenGLView()->setDesignResolutionSize(640, 1136, ResolutionPolicy::EXACT_FIT);
        Scene* scene = Scene::create();
        // Left half blue, so the viewport mapping shows in the pixels.
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 320, 1136));
        if (holedField) {
            DrawNode* hole = DrawNode::create();
            // The triangle stays within x 340 to 620, inside the right half, so the blue half can
            // be checked whether or not the hole is cut.
            const Vec2 corners[3] = {Vec2(340, 100), Vec2(620, 100), Vec2(480, 1000)};
            hole->drawPolygon(corners, 3, Color4F(1.f, 1.f, 1.f, 1.f), 0.f, Color4F(1.f, 1.f, 1.f, 1.f));
            ClippingNode* clip = ClippingNode::create(hole);
            // Inverted, the clip lets the field show outside the triangle; inside it the clear
            // colour stays.
            clip->setInverted(true);
            LayerColor* field = LayerColor::create(Color4B(0, 255, 0, 255), 320, 1136);
            field->setPosition(320, 0);
            clip->addChild(field);
            scene->addChild(clip);
        }
        auto* touch = EventListenerTouchOneByOne::create();
        // Rounds to whole design points so that positions can be compared as exact strings. The
        // listeners below copy this lambda, as it is a local that is gone when they fire, but the
        // `this` inside it means the app has to outlive its scene.
        auto record = [this](const char* what, Touch* t) {
            Vec2 p = t->getLocation();
            touches.push_back(std::string(what) + " " + std::to_string(static_cast<int>(std::lround(p.x))) +
                              "," + std::to_string(static_cast<int>(std::lround(p.y))));
        };
        touch->onTouchBegan = [record](Touch* t, Event*) {
            record("began", t);
            return true;
        };
        touch->onTouchMoved = [record](Touch* t, Event*) { record("moved", t); };
        touch->onTouchEnded = [record](Touch* t, Event*) { record("ended", t); };
        touch->onTouchCancelled = [record](Touch* t, Event*) { record("cancelled", t); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, scene);
        auto* keyboard = EventListenerKeyboard::create();
        keyboard->onKeyPressed = [this](EventKeyboard::KeyCode k, Event*) {
            keys.push_back("down " + std::to_string(static_cast<int>(k)));
        };
        keyboard->onKeyReleased = [this](EventKeyboard::KeyCode k, Event*) {
            keys.push_back("up " + std::to_string(static_cast<int>(k)));
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyboard, scene);
        // The timer runs once a frame and counts down before it tests: 3 becomes 2, 1, then 0, so
        // the third frame calls end(). A start value of 0 ends in the first frame.
        if (endAfterFrames >= 0) {
            scene->schedule(
                [this](float) {
                    endFrames.push_back(Director::getInstance()->getTotalFrames());
                    if (--endAfterFrames <= 0) {
                        Director::getInstance()->end();
                    }
                },
                "end");
        }
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        Director::getInstance()->startAnimation();
    }
};

class Field : public TextInputDelegate {
public:
    std::string text;
    void insertText(const std::string& utf8) override { text += utf8; }
    void deleteBackward() override {
        // pop_back() on an empty string is undefined, so a backspace with nothing typed has to
        // stop here.
        if (!text.empty()) {
            text.pop_back();
        }
    }
};

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this when its video subsystem starts, so it has to be set before a launch; the
        // final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir = std::make_unique<kt::TempDir>();
        kt::resetEngine(dir->path());
        // With no view left over, a view found in applicationDidFinishLaunching() can only have
        // come from this test's runner.
        Director::getInstance()->setOpenGLView(nullptr);
    }
    void TearDown() override {
        // The runner goes first, while the Director it works with is still set up. This also runs
        // after a failed launch and after a test that has already shut the runner down, so
        // shutdown() has to bear both.
        runner.shutdown();
        // Keeps a later test's GLView::create() from going through a factory left by this one.
        GLView::setFactory(nullptr);
        Director::getInstance()->reset();
    }

    static SDL_Event mouse(Uint32 type, int x, int y) {
        // SDL_Event is a union, so the position goes into the member that matches the type. The
        // rest is zero, including a motion's button state: a move counts as held only because of
        // an earlier button down.
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        return e;
    }
    static SDL_Event window(Uint8 what) {
        // The size fields stay zero, so a size change sent this way makes the view take its size
        // from the window itself.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }

    // Launches into a 450 x 800 window (the shape of the design area, to the pixel).
    bool launch450x800() {
        runner.setWindowSize(450, 800);
        return runner.launch(app);
    }

    std::unique_ptr<kt::TempDir> dir;
    // Members are destroyed in reverse order, so declaring the app before the runner keeps it
    // alive for as long as the runner that launched it.
    WindowApp app;
    SdlRunner runner{"Window Test"};
    LogCapture log;
};

TEST(SdlWindowSizeTest, TheDefaultWindowIsAsLargeAsTheUsableAreaAllowsInTheDesignShape) {
    struct Case {
        Size usable;
        Size window;
        const char* what;
    };
    const Size design(640, 1136);
    for (const Case& c : {
             // The first three are limited by height: 741 leaves 693 once 48 is set aside for
             // decoration, and 693 * 640 / 1136 = 390.4 gives 390.
             Case{Size(1366, 741), Size(390, 693), "a laptop screen with a panel"},
             Case{Size(1366, 768), Size(406, 720), "a laptop screen without one"},
             Case{Size(1920, 1050), Size(565, 1002), "a wide screen"},
             Case{Size(1080, 1920), Size(640, 1136), "a tall screen: the design's own size"},
             Case{Size(300, 2000), Size(300, 532), "a narrow one: the width decides"},
         }) {
        Size got = SdlGLView::fitWindowSize(c.usable, design);
        EXPECT_EQ(got, c.window) << c.what << ": " << got.width << " x " << got.height;
        EXPECT_LE(got.height + SdlGLView::kAssumedDecorationHeight, c.usable.height) << c.what;
        // Rounding the width to a whole pixel can shift the ratio by up to one pixel over the
        // height, hence the tolerance.
        EXPECT_NEAR(got.width / got.height, design.width / design.height, 1.f / got.height) << c.what;
    }
}

TEST_F(SdlWindowTest, OpensItsTitledWindowBeforeTheGameLaunchesFittedToTheDisplayAndDrawsIntoIt) {
    ASSERT_TRUE(runner.launch(app)) << log.dump();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch into a window"}));
    SdlGLView* view = runner.getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "Window Test");
    EXPECT_STREQ(SDL_GetWindowTitle(view->getWindow()), "Window Test");
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(Director::getInstance()->getRenderer(), view->getRenderer());
    int stencil = 0, depth = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    // At least, not exactly: a driver may grant more bits than were asked for.
    EXPECT_GE(stencil, 8);
    EXPECT_GE(depth, 24);

    // As large as the display's usable area allows, in the design's shape.
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(Size(static_cast<float>(w), static_cast<float>(h)),
              SdlGLView::fitWindowSize(Size(static_cast<float>(usable.w), static_cast<float>(usable.h)),
                                       Size(640, 1136)));
    EXPECT_LE(h, usable.h);
    EXPECT_EQ(view->getFrameSize(), Size(static_cast<float>(w), static_cast<float>(h)));

    runner.frame(1.f / 60.f);
    Image pixels;
    ASSERT_TRUE(view->getRenderer()->readFramePixels(pixels));
    ASSERT_EQ(pixels.width, w);
    ASSERT_EQ(pixels.height, h);
    // A quarter of the way across is the middle of the blue layer; three quarters across nothing
    // is drawn here, so the blue channel keeps the clear colour's 0.
    EXPECT_EQ(pixels.pixel(w / 4, h / 2)[2], 255);
    EXPECT_EQ(pixels.pixel(w * 3 / 4, h / 2)[2], 0);

    // The viewport follows a resize: 300 x 500 is narrower than the design, so the screen is 282 x 500
    // with margins of 9 px on the left and right.
    SDL_SetWindowSize(view->getWindow(), 300, 500);
    runner.handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_EQ(view->getFrameSize(), Size(300, 500));
    EXPECT_EQ(view->getViewportRect(), Rect(9, 0, 282, 500));
    runner.frame(1.f / 60.f);
    ASSERT_TRUE(view->getRenderer()->readFramePixels(pixels));
    ASSERT_EQ(pixels.width, 300);
    // The screen spans x 9 to 291 and its halves meet at 150, so 140 and 160 lie just either side
    // of the seam.
    EXPECT_EQ(pixels.pixel(140, 250)[2], 255);
    EXPECT_EQ(pixels.pixel(160, 250)[2], 0);
}

// Stretched or maximised, the window shows the design area whole in its own shape, the margins in the clear
// colour; presses land where things are drawn, and a press in a margin is no touch.
TEST_F(SdlWindowTest, AWideWindowKeepsThePictureInShapeAndTapsLandWhereDrawn) {
    app.holedField = true;           // blue left half, green right half
    runner.setWindowSize(1000, 700); // SDL's offscreen windows draw no larger than they opened
    ASSERT_TRUE(runner.launch(app)) << log.dump();
    SdlGLView* view = runner.getView();
    // 700 high: 394 wide for the design's shape, centred.
    EXPECT_EQ(view->getViewportRect(), Rect(303, 0, 394, 700));
    runner.frame(1.f / 60.f);
    Image pixels;
    ASSERT_TRUE(view->getRenderer()->readFramePixels(pixels));
    ASSERT_EQ(pixels.width, 1000);
    kt::saveArtifact(pixels, "window-wide-1000x700.png");
    auto isBlue = [&](int x, int y) {
        const uint8_t* p = pixels.pixel(x, y);
        return p[2] == 255 && p[0] == 0 && p[1] == 0;
    };
    auto isGreen = [&](int x, int y) { return pixels.pixel(x, y)[1] == 255; };
    auto isBlack = [&](int x, int y) {
        const uint8_t* p = pixels.pixel(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    int blueInRow = 0;
    for (int x = 0; x < 1000; ++x) {
        blueInRow += isBlue(x, 350);
    }
    EXPECT_NEAR(blueInRow, 197, 1) << "the left half of a 394 px wide screen, not of the 1000 px window";
    // Near the top and bottom rows, 7 px in from the screen's left edge at 303: the picture fills
    // the full height.
    EXPECT_TRUE(isBlue(310, 5));
    EXPECT_TRUE(isBlue(310, 694));
    EXPECT_TRUE(isGreen(690, 100));
    // The screen covers x 303 to 696, so 300 and 699 test the margins close to its edges and 0 and
    // 999 the window's own.
    for (int x : {0, 150, 300, 699, 850, 999}) {
        EXPECT_TRUE(isBlack(x, 350)) << "margin at x " << x;
    }

    runner.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 350)); // in the left margin
    runner.handleEvent(mouse(SDL_MOUSEBUTTONUP, 100, 350));
    // The release must be dropped as well as the press: an "ended" without a "began" would show up
    // here.
    EXPECT_TRUE(app.touches.empty());
    // (500 - 303) * 640 / 394 = 320, and half the height is 568. Without taking off the margin
    // first, x would be far to the right.
    runner.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 500, 350)); // the middle of the screen
    runner.handleEvent(mouse(SDL_MOUSEBUTTONUP, 303, 700));   // its bottom-left corner
    EXPECT_EQ(app.touches, (std::vector<std::string>{"began 320,568", "ended 0,0"}));
}

TEST_F(SdlWindowTest, AColourOnlyWindowClipsAnyShapeThroughTheCanvas) {
    // No depth or stencil bits are asked for, so the clip cannot count on a stencil buffer and a
    // triangular hole has to be cut another way.
    app.attrs = GLContextAttrs{8, 8, 8, 8, 0, 0};
    app.holedField = true;
    ASSERT_TRUE(launch450x800()) << log.dump();
    SdlGLView* view = runner.getView();
    ASSERT_NE(view, nullptr);
    runner.frame(1.f / 60.f);
    Image pixels;
    ASSERT_TRUE(view->getRenderer()->readFramePixels(pixels));
    ASSERT_EQ(pixels.width, 450);
    // Window pixels: 450 x 800 for the 640 x 1136 design area, rows top first.
    auto at = [&](float x, float y) {
        // Design y grows upwards and rows grow downwards, hence the subtraction: (480, 300) reads
        // column 337, row 799 - 211 = 588. Keep y below 1136, which would give row -1.
        return pixels.pixel(static_cast<int>(x * 450.f / 640.f), 799 - static_cast<int>(y * 800.f / 1136.f));
    };
    EXPECT_EQ(at(100, 500)[2], 255) << "drawn before the clip: the blue half";
    EXPECT_EQ(at(600, 900)[1], 255) << "the field, outside the hole";
    // At y 300 the triangle spans about x 371 to 589, so 480 is well inside it. Both channels are
    // checked, as either layer showing through would be wrong.
    EXPECT_EQ(at(480, 300)[1], 0) << "the hole";
    EXPECT_EQ(at(480, 300)[2], 0);
}

TEST_F(SdlWindowTest, MouseIsTheSingleTouchInDesignCoordinates) {
    ASSERT_TRUE(launch450x800());
    runner.handleEvent(mouse(SDL_MOUSEMOTION, 10, 10)); // not held: no touch
    runner.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 225, 400));
    runner.handleEvent(mouse(SDL_MOUSEMOTION, 450, 0));
    runner.handleEvent(mouse(SDL_MOUSEBUTTONUP, 0, 800));
    runner.handleEvent(mouse(SDL_MOUSEMOTION, 20, 20));
    // Window y runs down and design y up: (450, 0) is the top right corner, 640,1136, and (0, 800)
    // the bottom left, 0,0. The moves before the press and after the release add nothing.
    EXPECT_EQ(app.touches, (std::vector<std::string>{"began 320,568", "moved 640,1136", "ended 0,0"}));

    // Through SDL's own queue as well.
    SDL_Event down = mouse(SDL_MOUSEBUTTONDOWN, 45, 80);
    SDL_PushEvent(&down);
    EXPECT_TRUE(runner.pumpEvents());
    ASSERT_EQ(app.touches.size(), 4u);
    // 45 * 640 / 450 = 64, and (800 - 80) * 1136 / 800 = 1022.4, which rounds to 1022.
    EXPECT_EQ(app.touches.back(), "began 64,1022");
}

TEST_F(SdlWindowTest, EscapeIsTheBackKeyAndTypingGoesToTheFocusedField) {
    ASSERT_TRUE(runner.launch(app));
    runner.handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    runner.handleEvent(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(app.keys, (std::vector<std::string>{"down 6", "up 6"}));

    Field field;
    TextInput::getInstance().attach(&field);
    // Attaching a field has to switch SDL's text input on, and detaching it off again.
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds a fixed-size buffer, so the copy is bounded. The last three bytes are one
    // UTF-8 character.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "ab\xe5\x90\x8d");
    runner.handleEvent(text);
    runner.handleEvent(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    EXPECT_EQ(field.text, "ab\xe5\x90"); // the field decides what a character is; here a byte
    // The field is a local and TextInput outlives it, so it has to be detached before the test
    // returns.
    TextInput::getInstance().detach(&field);
    EXPECT_FALSE(SDL_IsTextInputActive());
    runner.handleEvent(text); // nobody focused: dropped
    EXPECT_EQ(field.text, "ab\xe5\x90");
}

TEST_F(SdlWindowTest, LosingFocusOrMinimisingIsBackgroundAndComingBackIsForeground) {
    ASSERT_TRUE(launch450x800());
    // Held on purpose, so that losing the focus finds a touch to cancel.
    runner.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    runner.handleEvent(window(SDL_WINDOWEVENT_FOCUS_LOST));
    runner.handleEvent(window(SDL_WINDOWEVENT_MINIMIZED)); // already in the background
    EXPECT_TRUE(runner.isInBackground());
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    EXPECT_EQ(app.touches.back(), "cancelled 142,994") << "a held touch is cancelled";
    runner.handleEvent(window(SDL_WINDOWEVENT_RESTORED));
    runner.handleEvent(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Two events lead each way, yet the game hears one "background" and one "foreground": the
    // runner reports changes of state, not events.
    EXPECT_EQ(app.calls,
              (std::vector<std::string>{"attrs", "launch into a window", "background", "foreground"}));
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(SdlWindowTest, CloseOrDirectorEndStopsTheLoop) {
    ASSERT_TRUE(runner.launch(app));
    EXPECT_TRUE(runner.pumpEvents());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    runner.handleEvent(quit);
    // The quit event only marks the loop as finished; the caller learns of it from the next
    // pumpEvents(), which returns false even with an empty queue.
    EXPECT_FALSE(runner.pumpEvents());
    runner.shutdown();
    // Shutting down has to take the renderer away from the Director, which lives on after the
    // window.
    EXPECT_EQ(Director::getInstance()->getRenderer(), nullptr);

    WindowApp ending;
    ending.endAfterFrames = 3;
    SdlRunner second;
    // run() covers launch, loop and shutdown in one call, so the checks below see the state after
    // the window has closed.
    EXPECT_EQ(second.run(ending), 0);
    // Three frames ran, the third asked for the end, and no frame came after it.
    EXPECT_EQ(ending.endFrames, (std::vector<unsigned int>{1, 2, 3}));
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}

} // namespace
