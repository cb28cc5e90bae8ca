// The headless runner: drawing only the frames something looks at, and ending on a quit signal.
#include "EngineTest.h"
#include "action/Actions.h"
#include "platform/QuitSignal.h"
#include "render/Capture.h"
#include "render/Renderer.h"
#include "scene/Director.h"

#include <cmath>
#include <csignal>
#include <limits>
#include <string>

namespace {

using kt::EngineTest;
using namespace ke;

// Counts frames and what was drawn in them; serves captures the way a backend does (with no pixels).
class FrameCounter : public Renderer {
public:
    // Goes up when a frame is drawn, not when one is simulated; the tests compare it with the
    // director's total frames to tell the two apart.
    int frames = 0;
    float lastX = -1.f; // x of the last quad drawn
    void beginFrame() override { ++frames; }
    // Pending captures are served here, so a capture callback can run only in a frame that is
    // really drawn.
    void endFrame() override { completePendingCaptures(*this); }
    void drawQuads(Texture2D*, const Quad* quads, std::size_t count, BlendMode) override {
        // An empty batch has no first quad to read, and it leaves the earlier value in place.
        if (count > 0) {
            lastX = quads[0].bl.x;
        }
    }
    void drawTriangles(Texture2D*, const Vertex*, std::size_t, const uint16_t*, std::size_t,
                       BlendMode) override {}
    RenderStats getLastFrameStats() const override { return {}; }
};

// Draws one quad at its world position.
class Marker : public Node {
public:
    static Marker* create() { return createRef<Marker>(); }
    void draw(Renderer* renderer, const AffineTransform& transform) override {
        // Applying the transform to the origin yields its translation, so the quad's x shows where
        // the node stood when it was drawn.
        Vec2 at = transform.apply(Vec2::ZERO);
        Quad quad{};
        quad.bl.x = at.x;
        renderer->drawQuads(nullptr, &quad, 1, BlendMode::Normal);
    }
};

class HeadlessRunnerTest : public EngineTest {
protected:
    // Owned by the fixture while the director only gets its address, so it must be detached before
    // the fixture is destroyed.
    FrameCounter renderer;
    void SetUp() override {
        EngineTest::SetUp();
        Director::getInstance()->setRenderer(&renderer);
    }
    void TearDown() override {
        Director::getInstance()->setRenderer(nullptr);
        // Forgets a signal that a test raised; otherwise the next test could begin with its run
        // already stopped.
        QuitSignal::clear();
        EngineTest::TearDown();
    }
};

// The marker moves one unit per frame, so its x equals the number of frames simulated: 3 after the
// first steps and 33 after another 0.5 s. Comparing x with the renderer's frame count separates
// simulating from drawing.
TEST_F(HeadlessRunnerTest, DrawsEveryFrameUnlessToldToDrawOnlyWhatIsLookedAt) {
    Marker* marker = Marker::create();
    scene->addChild(marker);
    marker->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    step(3);
    EXPECT_EQ(renderer.frames, 3) << "tests and windows draw every frame";

    run.setFrameDrawing(Director::FrameDrawing::WhenAsked);
    advance(0.5);
    EXPECT_EQ(renderer.frames, 3) << "frames nobody looks at are not drawn";
    EXPECT_FALSE(Director::getInstance()->isDrawnUpToDate());
    EXPECT_NEAR(marker->getPosition().x, 33.f, 0.01f) << "but they are simulated";

    ASSERT_TRUE(Director::getInstance()->drawFrame()) << "a screenshot draws the scene as it stands";
    EXPECT_EQ(renderer.frames, 4);
    // The drawn position matches the simulated one, although the 30 frames in between were never
    // drawn.
    EXPECT_NEAR(renderer.lastX, 33.f, 0.01f);
    EXPECT_TRUE(Director::getInstance()->isDrawnUpToDate());
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 33u) << "drawing passes no time";
}

// A pending capture counts as someone looking: it makes one frame draw, and the frames after it go
// undrawn again.
TEST_F(HeadlessRunnerTest, ACaptureDrawsTheNextFrameEvenWhenDrawingOnlyWhatIsLookedAt) {
    run.setFrameDrawing(Director::FrameDrawing::WhenAsked);
    step(2);
    ASSERT_EQ(renderer.frames, 0);
    int calls = 0;
    captureScreen([&calls](bool, const std::string&) { ++calls; }, "shot.png");
    step();
    EXPECT_EQ(renderer.frames, 1);
    EXPECT_EQ(calls, 1) << "served at the end of that frame";
    step(2);
    EXPECT_EQ(renderer.frames, 1) << "one capture, one frame drawn";

    // Asked for while nothing draws, then a renderer turns up: the frame the request is moved in draws.
    Director::getInstance()->setRenderer(nullptr);
    captureScreen([&calls](bool, const std::string&) { ++calls; }, "late.png");
    Director::getInstance()->setRenderer(&renderer);
    step();
    EXPECT_EQ(renderer.frames, 2);
    EXPECT_EQ(calls, 2);
}

TEST_F(HeadlessRunnerTest, AQuitSignalEndsTheRunBeforeTheNextFrame) {
    QuitSignal::install();
    step(2);
    ASSERT_EQ(Director::getInstance()->getTotalFrames(), 2u);
    // raise returns only after the handler has run, so the signal can be checked on the very next
    // line without waiting.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(QuitSignal::received(), SIGTERM);
    EXPECT_TRUE(run.isStopped());
    // Would be 600 frames in a run that had not been stopped.
    advance(10.0);
    step(5);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 2u) << "no frame runs after the signal";
    EXPECT_TRUE(Director::getInstance()->isEndRequested()) << "so a script ends after its current step";
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(QuitSignal::received(), SIGTERM) << "the first signal is the one reported";
    // Puts back the default handling, since signal handlers belong to the whole process and would
    // outlive this test.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST_F(HeadlessRunnerTest, ATimeThatIsNoNumberAdvancesNothing) {
    for (double seconds : {std::numeric_limits<double>::infinity(), std::nan(""), -1.0}) {
        advance(seconds);
    }
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 0u);
    // The count covers all three calls together. Two messages are expected for three values, so
    // logging one for each of them would break this check.
    EXPECT_EQ(log.count("cannot advance"), 2);
}

} // namespace
