// The loading screen drawn for real (offscreen GL, no display) at about 50 %, in both languages. The
// pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "EngineTest.h"
#include "GameApplication.h"
#include "Kobal_Sqlite.h"
#include "LoadingLayer.h"
#include "PictureChecks.h"
#include "RecordingHost.h"
#include "audio/AudioPlayer.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

namespace {

using namespace ke;

class LoadingScreenshotTest : public kt::EngineTest, public ::testing::WithParamInterface<bool> {};

// One GL context serves both shots, as one window serves a whole game.
Image shootLoadingAtHalf(OffscreenGL& gl, bool chinese, int& arrived) {
    Image shot;
    Director::getInstance()->reset(); // the game's first scene starts at once, as in the program
    gl.install();
    RecordingHost* host = RecordingHost::install();
    host->systemChinese = chinese;
    Kobal_Sqlite::resetForTests();
    {
        GameApplication app;
        HeadlessRunner run;
        if (run.launch(app)) {
            run.advance(2.25);
            auto* loading =
                dynamic_cast<LoadingLayer*>(Director::getInstance()->getRunningScene()->getChildren()[0]);
            arrived = loading ? loading->getArrivedCoins() : -1;
            shot = gl.readPixels();
        }
        Director::getInstance()->reset();
    }
    TextureCache::getInstance()->removeAllTextures();
    Director::getInstance()->setRenderer(nullptr);
    Host::setEnvironment(nullptr);
    return shot;
}

TEST_F(LoadingScreenshotTest, HalfLoadedScreenIsDrawnInBothLanguagesAndSaved) {
    FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    AudioPlayer::setBackend(nullptr);
    int arrivedEn = 0;
    int arrivedZh = 0;
    std::unique_ptr<OffscreenGL> gl = OffscreenGL::create(320, 568);
    ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
    Image en = shootLoadingAtHalf(*gl, false, arrivedEn);
    Image zh = shootLoadingAtHalf(*gl, true, arrivedZh);
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(zh.empty());
    EXPECT_EQ(arrivedEn, 35);
    EXPECT_EQ(arrivedZh, 35);
    kt::expectRichPicture(en, 90);
    kt::expectRichPicture(zh, 90);

    // The logo area differs between the languages; the bar below it does not.
    auto differing = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < en.width; ++x) {
                const uint8_t* a = en.pixel(x, y);
                const uint8_t* b = zh.pixel(x, y);
                n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
            }
        }
        return n;
    };
    EXPECT_GT(differing(568 - 460, 568 - 330), 2000); // around the logo, rows top first
    EXPECT_LT(differing(568 - 150, 568 - 120), 50);   // the bar with its coins

    kt::saveArtifact(en, "loading-50-en.png");
    kt::saveArtifact(zh, "loading-50-zh.png");
}

} // namespace
