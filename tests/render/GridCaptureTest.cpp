// The wave grid (distorts while it runs, flat again when done) and screen capture (the file, the callback,
// late completion, headless failure).
#include "RenderFixture.h"
#include "action/Actions.h"
#include "base/Ref.h"
#include "io/FileUtils.h"
#include "render/Capture.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/NodeGrid.h"
#include "render/Sprite.h"
#include "render/Waves3D.h"
#include "scene/Director.h"

#include <cmath>
#include <fstream>

namespace {

using namespace ke;
using kt::EngineTest;
using kt::RenderTest;
using kt::Rgba;

// For the tests that need pixels; those on EngineTest below run without a renderer.
class GridRender : public RenderTest {};

// How many sampled pixels differ between two frames.
int differingPixels(const Image& a, const Image& b) {
    int n = 0;
    // Samples each fourth pixel both ways, one in sixteen. The bounds come from `a` alone, so both
    // frames must have the same size.
    for (int y = 0; y < a.height; y += 4) {
        for (int x = 0; x < a.width; x += 4) {
            const uint8_t* p = a.pixel(x, y);
            const uint8_t* q = b.pixel(x, y);
            // The differences of red, green and blue are added up and alpha is left out. A change
            // of 8 on each of the three gives 24 and still counts as equal.
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) {
                ++n;
            }
        }
    }
    return n;
}

TEST_F(GridRender, WaveDistortsTheChildrenWhileItRunsAndLeavesThemFlat) {
    // Vertical stripes 8 units wide over the top part of the screen.
    std::string stripes = makePNG("stripes.png", 400, 100, [](int x, int) {
        return (x / 8) % 2 ? Rgba{255, 255, 255, 255} : Rgba{255, 0, 0, 255};
    });
    NodeGrid* holder = NodeGrid::create();
    holder->setPosition(320, 950);
    scene->addChild(holder);
    holder->addChild(Sprite::create(stripes));
    drawFrame();
    Image flat = frame;
    // The sprite spans x 120..520, so x = 124 is column 4 of the image, in the first red stripe.
    EXPECT_TRUE(near(124, 950, 255, 0, 0));

    // The null ends the variable argument list of the sequence.
    holder->runAction(Sequence::create(Waves3D::create(1.f, Size(50, 5), 3, 20.f), nullptr));
    for (int i = 0; i < 15; ++i) {
        step();
    }
    EXPECT_TRUE(holder->isGridActive());
    // Steps one more frame, so the picture is slightly later in the wave than the check above.
    drawFrame();
    int moved = differingPixels(flat, frame);
    // The flat sprite covers 100 x 25 = 2500 of the sampled pixels, so 200 asks for a clear change
    // without depending on the exact wave.
    EXPECT_GT(moved, 200) << "the wave must move the stripes";
    // The picture is distorted, not lost: the stripe colours are still there around the title.
    int red = 0;
    for (int x = 100; x < 540; ++x) {
        Rgba c = at(static_cast<float>(x), 950);
        red += c.r > 200 && c.g < 60 ? 1 : 0;
    }
    // Undistorted, this row holds 25 red stripes of 8 pixels, 200 in all; 150 leaves room for
    // stripes that the wave squeezes or shifts.
    EXPECT_GT(red, 150);

    // Together with the frames already run, these take the one-second action past its end.
    for (int i = 0; i < 60; ++i) {
        step();
    }
    EXPECT_FALSE(holder->isGridActive());
    drawFrame();
    // A grid that ended with some displacement left would differ here, although it is no longer
    // active.
    EXPECT_EQ(differingPixels(flat, frame), 0);
}

TEST_F(EngineTest, WaveGridMovesVerticesHeadlessAndEndsFlat) {
    NodeGrid* holder = NodeGrid::create();
    scene->addChild(holder);
    holder->runAction(Waves3D::create(1.f, Size(50, 5), 3, 20.f));
    // The grid becomes active once the action has started, which takes a step.
    step();
    ASSERT_TRUE(holder->isGridActive());
    EXPECT_EQ(holder->getGridColumns(), 50);
    EXPECT_EQ(holder->getGridRows(), 5);
    // The grid spans the design area.
    GridVertex corner = holder->getOriginalVertex(50, 5);
    EXPECT_FLOAT_EQ(corner.x, 640.f);
    EXPECT_FLOAT_EQ(corner.y, 1136.f);
    advance(0.25);
    float maxZ = 0.f;
    // 50 columns have 51 lines of vertices, so both indices run up to and including the grid size.
    for (int i = 0; i <= 50; ++i) {
        for (int j = 0; j <= 5; ++j) {
            GridVertex v = holder->getVertex(i, j);
            // The amplitude bounds the height; the small extra allows for float rounding.
            EXPECT_LE(std::fabs(v.z), 20.f + 1e-3f);
            maxZ = std::max(maxZ, std::fabs(v.z));
            // The wave lifts vertices along z and leaves x alone. The sideways shift seen on
            // screen comes from the projection.
            EXPECT_FLOAT_EQ(v.x, holder->getOriginalVertex(i, j).x);
        }
    }
    EXPECT_GT(maxZ, 15.f);
    // A raised vertex lands further from the screen's centre.
    GridVertex raised{600.f, 1000.f, 20.f};
    // The point is right of and above the centre (320, 568), so landing further out means that
    // both coordinates grow.
    Vec2 p = holder->project(raised);
    EXPECT_GT(p.x, 600.f);
    EXPECT_GT(p.y, 1000.f);
    advance(1.0);
    EXPECT_FALSE(holder->isGridActive());
}

TEST_F(GridRender, CaptureWritesTheNextFrameAndCallsBackWithTheFullPath) {
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 320, 1136);
    scene->addChild(layer);
    int calls = 0;
    bool ok = false;
    std::string path;
    captureScreen(
        [&](bool succeeded, const std::string& file) {
            ++calls;
            ok = succeeded;
            path = file;
        },
        "SlotsMachineScreenCaptrue.png");
    EXPECT_EQ(calls, 0) << "nothing before the frame is drawn";
    // The request is served by the frame this step draws. The callback writes to locals by
    // reference, so it has to run before the test returns.
    step();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, FileUtils::getInstance()->getWritablePath() + "SlotsMachineScreenCaptrue.png");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image shot;
    std::string error;
    ASSERT_TRUE(decodePNG(bytes.data(), bytes.size(), shot, error)) << error;
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 1136);
    // The layer covers x 0..320 over the full height, so column 100 is blue and column 500 is not,
    // whatever the row.
    const uint8_t* left = shot.pixel(100, 500);
    const uint8_t* right = shot.pixel(500, 500);
    EXPECT_EQ(left[2], 255);
    EXPECT_EQ(right[2], 0);
    step();
    EXPECT_EQ(calls, 1) << "a capture completes once";
}

TEST_F(GridRender, CaptureCompletingAfterItsRequesterIsGoneTouchesOnlyWhatItHolds) {
    Node* popup = Node::create();
    scene->addChild(popup);
    // The callback copies this reference, so the node outlives its removal and can still be asked
    // for its parent when the capture completes.
    RefPtr<Node> guard(popup);
    bool sawRemoved = false;
    captureScreen(
        [guard, &sawRemoved](bool, const std::string&) { sawRemoved = guard->getParent() == nullptr; },
        "late.png");
    // Removed between the request and the frame that serves it, so the callback runs with the node
    // already out of the scene.
    popup->removeFromParent();
    step();
    EXPECT_TRUE(sawRemoved);
}

TEST_F(GridRender, CaptureIntoAnUnwritablePlaceFailsAndSaysSo) {
    bool called = false, ok = true;
    captureScreen(
        [&](bool succeeded, const std::string&) {
            called = true;
            ok = succeeded;
        },
        dir->file("no-such-dir/shot.png"));
    // A failed write still completes the capture: the callback gets false, and the reason goes to
    // the log.
    step();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("cannot write"));
}

TEST_F(GridRender, CaptureAskedForWhileHeadlessAndDroppedByAResetNeverFiresLater) {
    // With no renderer the request stays pending, and the reset below has to drop it.
    Director::getInstance()->setRenderer(nullptr);
    bool stale = false;
    captureScreen([&stale](bool, const std::string&) { stale = true; }, "stale.png");
    kt::resetEngine(dir->path()); // a test ending, say
    Director::getInstance()->runWithScene(Scene::create());
    // Drawing is possible again, so a request that had survived the reset would fire in the two
    // frames that follow.
    gl->install();
    step(2);
    EXPECT_FALSE(stale);
    EXPECT_EQ(pendingCaptureCount(), 0u);
}

TEST_F(GridRender, WavingGridInsideAClipStaysClippedAndTheClipStateSurvivesTheOffscreenPass) {
    ClippingNode* clip = ClippingNode::create();
    DrawNode* window = DrawNode::create();
    // The window is the left half of the design area: of the points checked below, x = 100 is
    // inside and x = 500 outside.
    window->drawSolidRect(Vec2(0, 0), Vec2(320, 1136), Color4F(1.f, 1.f, 1.f, 1.f));
    clip->setStencil(window);
    scene->addChild(clip);
    NodeGrid* holder = NodeGrid::create();
    holder->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 640, 600));
    clip->addChild(holder);
    LayerColor* after = LayerColor::create(Color4B(0, 0, 255, 255), 640, 100);
    after->setPosition(0, 900);
    clip->addChild(after); // drawn after the grid, still inside the clip
    holder->runAction(Waves3D::create(1.f, Size(10, 10), 2, 10.f));
    // Stops well inside the one-second wave, so the grid is still drawn through its offscreen
    // pass.
    advance(0.3);
    drawFrame();
    EXPECT_TRUE(holder->isGridActive());
    EXPECT_TRUE(near(100, 300, 255, 0, 0));
    EXPECT_TRUE(near(500, 300, 0, 0, 0));
    EXPECT_TRUE(near(100, 950, 0, 0, 255));
    // This strip is drawn after that pass. It would show here if the pass had switched the clip
    // off for good.
    EXPECT_TRUE(near(500, 950, 0, 0, 0));
}

TEST_F(EngineTest, CaptureWithNothingDrawingFailsOnTheNextFrame) {
    // The test depends on there being no renderer, so it stops if one was left installed.
    ASSERT_EQ(Director::getInstance()->getRenderer(), nullptr);
    int calls = 0;
    bool ok = true;
    std::string path;
    captureScreen(
        [&](bool succeeded, const std::string& file) {
            ++calls;
            ok = succeeded;
            path = file;
        },
        "shot.png");
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    // The full path is passed on failure too, so a caller can tell which capture failed.
    EXPECT_EQ(path, FileUtils::getInstance()->getWritablePath() + "shot.png");
    EXPECT_EQ(pendingCaptureCount(), 0u);
}

} // namespace
