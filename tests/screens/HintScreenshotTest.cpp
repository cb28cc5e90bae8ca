// The three rules pages drawn for real (offscreen GL, no display) in both languages, once they have
// opened. The pictures are kept in the build's test-artifacts/ folder for people to look at.
#include "HintLayer.h"
#include "LocalizationReader.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "io/FileUtils.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <string>

namespace {

using namespace ke;

class HintScreenshotTest : public kt::OffscreenScreenTest {
protected:
    Image shootPage(KIND_GAME game, LOCALIZATION_KIND language, const std::string& name) {
        scene->removeAllChildren();
        LocalizationReader::getInstance()->language = language;
        Sprite* bg = Sprite::create("image/common/bg_blue.png");
        bg->setPosition(320.f, 568.f);
        scene->addChild(bg);
        scene->addChild(HintLayer::create(game), 5);
        advance(0.5);
        return shoot(name);
    }
};

TEST_F(HintScreenshotTest, EachRulesPageIsDrawnInBothLanguages) {
    struct Page {
        KIND_GAME game;
        const char* name;
    };
    const Page pages[] = {
        {GAME_HAPPYSLOT, "hint-happyslot"}, {GAME_CAT, "hint-cat"}, {GAME_LINE, "hint-line"}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        Image en = shootPage(page.game, LOCALIZATION_EN, std::string(page.name) + "-en.png");
        Image zh = shootPage(page.game, LOCALIZATION_CH, std::string(page.name) + "-zh.png");
        ASSERT_FALSE(en.empty());
        ASSERT_FALSE(zh.empty());
        int differing = 0;
        for (int y = 0; y < en.height; ++y) {
            for (int x = 0; x < en.width; ++x) {
                const uint8_t* a = en.pixel(x, y);
                const uint8_t* b = zh.pixel(x, y);
                differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
            }
        }
        EXPECT_GT(kt::distinctColours(en), 1000);
        EXPECT_GT(differing, 3000) << "the captions change with the language";
        // The panel covers the middle of the screen: no plain veil there.
        const uint8_t* centre = en.pixel(320, 568);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 60);
    }
}

} // namespace
