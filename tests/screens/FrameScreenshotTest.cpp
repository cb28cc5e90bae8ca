// The title bar and the level-up pop-up drawn for real (offscreen GL, no display) in both languages, over
// a plain machine screen. The pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "PictureChecks.h"
#include "TitleLayer.h"
#include "UnlockNewGameLayer.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <cstdlib>

namespace {

using namespace ke;

class FrameScreenshotTest : public kt::FrameTest {
protected:
    void SetUp() override {
        kt::FrameTest::SetUp();
        gl = OffscreenGL::create(640, 1136);
        ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
        gl->install();
    }
    void TearDown() override {
        kt::FrameTest::TearDown();
        Director::getInstance()->setRenderer(nullptr);
        gl.reset();
    }

    // A machine screen with a background, a wallet of 1234567 and a bar a little over half full.
    void openDressedScreen(LOCALIZATION_KIND language) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 1234567;
        record->expLevel = 3;
        record->currentExp = 14000;
        record->isSoundOpen = true;
        openScreen(language);
        Sprite* bg = Sprite::create("image/common/bg_purple.png");
        ASSERT_NE(bg, nullptr);
        bg->setPosition(320.f, 568.f);
        screen->addChild(bg, -1);
    }

    Image shoot(const std::string& name) {
        Image shot = gl->readPixels();
        kt::saveArtifact(shot, name);
        return shot;
    }

    // The title bar with both banners running a message (9 s in), then with its panel open.
    void shootTitleBar(LOCALIZATION_KIND language, const std::string& tag, Image& banners, Image& panel) {
        openDressedScreen(language);
        title()->insertMessageEventToTextBanner(500000, "777", "Lucky");
        title()->insertSpinEventToTextBanner(12000, 10);
        advance(9.0);
        banners = shoot("titlebar-banners-" + tag + ".png");
        tapNode(find(titleRoot(), "button_options"));
        advance(0.5);
        panel = shoot("titlebar-panel-" + tag + ".png");
    }

    // The level-up pop-up over the screen once it has popped in.
    Image shootLevelUp(LOCALIZATION_KIND language, const char* file) {
        openDressedScreen(language);
        screen->addChild(LevelUpLayer::create(250), 200);
        advance(0.6);
        return shoot(file);
    }

    // A fresh scene for the second language (the same GL context serves both, as one window would).
    void restartScene() {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }

    std::unique_ptr<OffscreenGL> gl;
};

// Pixels that differ clearly between two pictures inside a box of design coordinates (y up).
int differing(const Image& a, const Image& b, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int y = static_cast<int>(1136 - y1); y < static_cast<int>(1136 - y0); ++y) {
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
            const uint8_t* p = a.pixel(x, y);
            const uint8_t* q = b.pixel(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    }
    return n;
}

TEST_F(FrameScreenshotTest, TitleBarIsDrawnInBothLanguages) {
    Image bannersEn, panelEn, bannersZh, panelZh;
    shootTitleBar(LOCALIZATION_EN, "en", bannersEn, panelEn);
    restartScene();
    shootTitleBar(LOCALIZATION_CH, "zh", bannersZh, panelZh);
    for (const Image* shot : {&bannersEn, &panelEn, &bannersZh, &panelZh}) {
        ASSERT_FALSE(shot->empty());
        kt::expectRichPicture(*shot, 90);
    }

    // The banners' texts, the buy caption and the panel's captions change with the language; the level
    // badge and the bar do not.
    EXPECT_GT(differing(bannersEn, bannersZh, 40, 900, 600, 1016), 1500); // both banners' texts
    EXPECT_GT(differing(panelEn, panelZh, 460, 1070, 556, 1106), 150);    // buy caption
    EXPECT_GT(differing(panelEn, panelZh, 420, 800, 630, 1040), 1500);    // panel captions
    EXPECT_LT(differing(panelEn, panelZh, 14, 1060, 250, 1116), 30);      // level badge and bar
    // The panel covers the right of the banners when open and is gone when closed.
    EXPECT_GT(differing(bannersEn, panelEn, 420, 800, 630, 1040), 5000);
}

TEST_F(FrameScreenshotTest, LevelUpPopUpIsDrawnInBothLanguages) {
    Image en = shootLevelUp(LOCALIZATION_EN, "levelup-en.png");
    restartScene();
    Image zh = shootLevelUp(LOCALIZATION_CH, "levelup-zh.png");
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(zh.empty());
    kt::expectRichPicture(en, 60);
    kt::expectRichPicture(zh, 60);

    EXPECT_GT(differing(en, zh, 60, 820, 580, 940), 3000); // the headline
    EXPECT_GT(differing(en, zh, 110, 280, 530, 320), 800); // the hint under the box

    // Opened: the lid has flown off, the reward has risen out of the box and the hint has gone.
    run.tap(Vec2(320, 300));
    advance(0.85);
    Image opened = shoot("levelup-opened-zh.png");
    EXPECT_GT(differing(zh, opened, 200, 560, 440, 700), 3000); // lid away, reward in its place
    EXPECT_GT(differing(zh, opened, 110, 280, 530, 320), 800);  // hint gone
}

TEST_F(FrameScreenshotTest, UnlockPopUpIsDrawnInBothLanguages) {
    openDressedScreen(LOCALIZATION_EN);
    screen->addChild(UnlockNewGameLayer::create(GAME_LUCKYSPIN), 200);
    advance(1.5);
    Image en = shoot("unlock-luckyspin-en.png");
    restartScene();
    openDressedScreen(LOCALIZATION_CH);
    screen->addChild(UnlockNewGameLayer::create(GAME_CAT), 200);
    advance(1.5);
    Image zh = shoot("unlock-3cats-zh.png");
    kt::expectRichPicture(en, 60);
    kt::expectRichPicture(zh, 60);
}

} // namespace
