// The big-win pop-up drawn for real (offscreen GL, no display) in both languages, and its share capture
// written by the real renderer. The pictures are kept in the build's test-artifacts/ folder for people to
// look at.
#include "LocalizationReader.h"
#include "MegaWinLayer.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace ke;
using kt::countPixels;

// The base SetUp calls beforeRecord and then returns early, because freshRecord is false, so these
// tests open no player record of their own. Each test builds its screen with openOverAScreen,
// moves virtual time on and then checks both the node layout and the pixels drawn.
class MegaWinScreenshotTest : public kt::OffscreenGameTest {
protected:
    // Set in the constructor because SetUp reads the flag; clearing it in a test body would come
    // too late.
    MegaWinScreenshotTest() { freshRecord = false; }
    void beforeRecord() override {
        // The comparison of the two languages below counts differing pixels, so coins that fell
        // differently would spoil it.
        ParticleSystem::setSeedSource([] { return 20240611u; }); // the same coins in both pictures
    }
    void TearDown() override {
        kt::OffscreenGameTest::TearDown();
        // The seed source is static and outlives the fixture, so it is put back here or later
        // tests in the same process would keep the fixed seed.
        ParticleSystem::setSeedSource(nullptr);
    }

    // A machine's background with the pop-up over it, as the screen base adds it.
    MegaWinLayer* openOverAScreen(LOCALIZATION_KIND language, int amount, bool mega) {
        // Drops the pop-up of the previous call, so one test can open several in turn. The
        // language is set before the new pop-up is created, so its building already sees it.
        scene->removeAllChildren();
        LocalizationReader::getInstance()->language = language;
        Sprite* bg = Sprite::create("image/common/bg_red.png");
        bg->setPosition(320.f, 568.f);
        scene->addChild(bg);
        MegaWinLayer* layer = MegaWinLayer::create(amount, mega);
        scene->addChild(layer, 3);
        return layer;
    }

    // The node's box in design coordinates.
    static Rect worldBox(Node* node) {
        // Two opposite corners are converted and then sorted, so the size stays positive even if a
        // negative scale swaps them. For a rotated node this is the box across that one diagonal,
        // not its full bounds.
        Vec2 a = node->convertToWorldSpace(Vec2(0.f, 0.f));
        Vec2 b = node->convertToWorldSpace(Vec2(node->getContentSize().width, node->getContentSize().height));
        return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    static bool inside(const Rect& inner, const Rect& outer) {
        // Touching edges count as inside.
        return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
               inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
               inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
    }
    static Node* layoutNode(MegaWinLayer* layer, const char* name) {
        // Searches one level down: the name is looked up among the children of each direct child,
        // not among the layer's direct children themselves. The first match wins.
        for (Node* child : layer->getChildren()) {
            if (Node* found = child->getChildByName(name)) {
                return found;
            }
        }
        return nullptr;
    }

    // Low blue is what separates gold from white: (255, 200, 50) passes, (255, 255, 255) does not.
    static bool gold(int r, int g, int b) { return r > 200 && g > 130 && b < 110; }
};

TEST_F(MegaWinScreenshotTest, TheBigWinPopUpIsDrawnWholeInBothLanguages) {
    Image shots[2];
    const LOCALIZATION_KIND languages[2] = {LOCALIZATION_EN, LOCALIZATION_CH};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "English" : "Chinese");
        MegaWinLayer* layer = openOverAScreen(languages[i], 25000, false);
        // Virtual time, long enough for the count to end; the assertion below confirms that before
        // anything is measured.
        advance(3.6);
        ASSERT_EQ(layer->countLabel->getString(), "25000") << "the count has ended";

        // Everything lies inside the screen, and the number inside its plate even at the top of its pulse.
        const Rect screen(0.f, 0.f, 640.f, 1136.f);
        for (const char* name : {"title", "plate", "button_share", "text_share_en", "text_share_ch"}) {
            Node* node = layoutNode(layer, name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_TRUE(inside(worldBox(node), screen)) << name;
        }
        Rect number = worldBox(layer->countLabel);
        Rect plate = worldBox(layoutNode(layer, "plate"));
        // worldBox already includes the label's scale at this moment, so dividing by it and
        // multiplying by 1.2 gives the width at the top of the pulse. A number 330 wide at scale
        // 1.1 is checked as 360.
        const float pulse = 1.2f / layer->countLabel->getScale();
        const float studs = 100.f; // the plate's gold studs at both ends
        EXPECT_LT(number.size.width * pulse, plate.size.width - studs);
        EXPECT_NEAR(number.origin.x + number.size.width / 2.f, plate.origin.x + plate.size.width / 2.f, 2.f);
        // So does the biggest coin-store credit.
        Label* widest = Label::createWithBMFont(MegaWinLayer::COUNT_FONT, "2000000");
        // This label is in no scene, so its raw width is scaled by hand: 100 would count as 240
        // against the plate's width less the studs.
        EXPECT_LT(widest->getContentSize().width * 2.f * 1.2f, plate.size.width - studs);

        shots[i] = shoot(i == 0 ? "bigwin-en.png" : "bigwin-zh.png");
        const Image& shot = shots[i];
        ASSERT_EQ(shot.width, 640);
        // A step of 2 samples every second pixel both ways, 320 x 568 of them in a full picture.
        EXPECT_GT(kt::distinctColours(shot, 2), 1000);
        // The gold headline, the gold number on its plate, the green share button.
        EXPECT_GT(countPixels(shot, 40, 600, 690, 880, gold), 8000);
        EXPECT_GT(countPixels(shot, 120, 520, 500, 590, gold), 3000);
        // Green must lead both other channels by more than 40, so (60, 200, 80) counts while a
        // yellowish (220, 230, 100) does not.
        EXPECT_GT(countPixels(shot, 210, 430, 300, 360,
                              [](int r, int g, int b) { return g > 150 && g > r + 40 && g > b + 40; }),
                  3000);
    }

    // Only the share caption and the headline's ribbon differ between the languages.
    auto differing = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Here y runs up from the bottom as in the design coordinates, while the picture's
                // rows run down from the top, so y = 0 reads row 1135.
                const uint8_t* a = shots[0].pixel(x, shots[0].height - 1 - y);
                const uint8_t* b = shots[1].pixel(x, shots[1].height - 1 - y);
                // The whole sum is compared with 60 and adds 0 or 1. A pixel 20 off in each
                // channel is not counted, one 25 off in each is.
                n += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
            }
        }
        return n;
    };
    EXPECT_GT(differing(220, 420, 310, 360), 800) << "SHARE / 分享";
    EXPECT_GT(differing(110, 530, 665, 735), 800) << "the headline's ribbon: BIG WINNER! / 大赢家";
    // The two bands leave out 655 to 745, the ribbon with a margin of 10 on each side, and
    // everything below 420. Fewer than 100 of their 400640 pixels may differ.
    EXPECT_LT(differing(0, 640, 745, 1136) + differing(0, 640, 420, 655), 100)
        << "the headline's word, the light and the number are the same";

    // The mega form, for people to look at.
    openOverAScreen(LOCALIZATION_EN, 888000, true);
    advance(3.6);
    Image mega = shoot("megawin-en.png");
    // Pink needs strong red and blue with little green, so the gold of the ordinary headline fails
    // on both green and blue.
    EXPECT_GT(countPixels(mega, 40, 600, 690, 880,
                          [](int r, int g, int b) { return r > 180 && b > 90 && g < 120; }),
              5000)
        << "the pink mega headline";
}

TEST_F(MegaWinScreenshotTest, ShareWritesTheCaptureToTheWritableDirectoryAndHandsItToTheHost) {
    MegaWinLayer* layer = openOverAScreen(LOCALIZATION_EN, 5000, false);
    advance(1.0);
    ui::Button* button = layer->shareButton;
    // The tap lands at half the button's width, 20 units above its lower edge, converted from the
    // button's own space to the world.
    run.tap(button->convertToWorldSpace(Vec2(button->getContentSize().width / 2.f, 20.f)));
    // The host call and the finished file are both expected within two frames of the tap.
    step(2);

    const std::string expected = FileUtils::getInstance()->getWritablePath() + MegaWinLayer::CAPTURE_FILE;
    std::vector<RecordingHost::Call> shares = host->callsOf("showShare");
    ASSERT_EQ(shares.size(), 1u) << log.dump();
    // Stops the test before the next line builds a string from a null argument.
    ASSERT_FALSE(shares[0].args.at(0).isNull()) << log.dump();
    EXPECT_EQ(std::string(shares[0].args.at(0).stringValue()), expected);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(layer->shareCaptionEn->isVisible());

    std::ifstream file(expected, std::ios::binary);
    ASSERT_TRUE(file) << expected;
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image captured;
    std::string why;
    ASSERT_TRUE(decodePNG(bytes.data(), bytes.size(), captured, why)) << why;
    EXPECT_EQ(captured.width, 640);
    EXPECT_EQ(captured.height, 1136);
    // The same region and limit as for the picture taken directly, so the file must show as much
    // of the gold headline.
    EXPECT_GT(countPixels(captured, 40, 600, 690, 880, gold), 8000) << "the capture shows the pop-up";
}

} // namespace
