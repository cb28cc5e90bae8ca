// Offscreen frames on the real GL renderer: a run that draws only what is looked at still reads the frame
// as the game stands, and a capture still gets the frame it asked for.
#include "RenderFixture.h"
#include "action/Actions.h"
#include "render/Capture.h"
#include "render/LayerColor.h"
#include "scene/Director.h"

#include <fstream>
#include <iterator>

namespace {

using namespace ke;
using kt::RenderTest;

class OffscreenFrame : public RenderTest {};

TEST_F(OffscreenFrame, DrawingOnlyWhatIsLookedAtStillReadsTheFrameAsItStands) {
    run.setFrameDrawing(Director::FrameDrawing::WhenAsked);
    LayerColor* bar = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    scene->addChild(bar);
    bar->runAction(MoveBy::create(1.f, Vec2(300.f, 0.f)));
    advance(0.5); // the bar is at x = 150 now
    EXPECT_FALSE(Director::getInstance()->isDrawnUpToDate());
    frame = gl->readPixels();
    EXPECT_TRUE(near(200, 50, 255, 0, 0));
    EXPECT_TRUE(near(50, 50, 0, 0, 0)) << "not where it was when last drawn";

    // A capture asked for now holds the next frame, drawn although nothing else is.
    bool ok = false;
    std::string path;
    captureScreen(
        [&](bool succeeded, const std::string& file) {
            ok = succeeded;
            path = file;
        },
        "moved.png");
    advance(0.5); // the capture's frame is the first: 1 / 60 s on, at x = 155
    ASSERT_TRUE(ok) << log.dump();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image shot;
    std::string error;
    ASSERT_TRUE(decodePNG(bytes.data(), bytes.size(), shot, error)) << error;
    EXPECT_EQ(shot.pixel(160, 1136 - 50)[0], 255);
    EXPECT_EQ(shot.pixel(150, 1136 - 50)[0], 0);
}

} // namespace
