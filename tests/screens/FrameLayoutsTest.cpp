// The frame's layouts and pictures in the built Resources/: the screens build without a single complaint in
// the log, and every picture the code names by path is there in each language it is asked for. The nodes the
// code looks up are checked with every other layout's in tests/layout/ContentLayoutsTest.cpp.
#include "FrameFixture.h"
#include "GameData.h"
#include "LevelUpLayer.h"
#include "UnlockNewGameLayer.h"
#include "layout/CSBLoader.h"
#include "render/TextureCache.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ke;

class FrameLayoutsTest : public kt::FrameTest {
protected:
    // Log lines above info level: missing nodes, pictures that would not load, bad layout fields.
    std::vector<std::string> complaints() const {
        std::vector<std::string> out;
        for (const LogLine& line : log.lines()) {
            if (line.level >= LogLevel::Warning) {
                out.push_back(line.message);
            }
        }
        return out;
    }
};

// A screen with its title bar, a level-up pop-up and each machine's unlock pop-up, in both languages:
// built and run for a while without one warning (every picture loads, every node is found).
TEST_F(FrameLayoutsTest, TheFrameAndItsPopUpsBuildWithoutAComplaintInBothLanguages) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_CH, LOCALIZATION_EN}) {
        SCOPED_TRACE(language == LOCALIZATION_CH ? "Chinese" : "English");
        log.clear();
        openScreen(language);
        screen->addChild(LevelUpLayer::create(100), 200);
        for (KIND_GAME game : {GAME_HAPPYSLOT, GAME_LUCKYSPIN, GAME_CAT}) {
            screen->addChild(UnlockNewGameLayer::create(game), 200);
        }
        advance(2.0); // the locks open, the stars burst
        EXPECT_TRUE(complaints().empty()) << ::testing::PrintToString(complaints());
        screen->removeFromParent();
        step();
    }
}

TEST_F(FrameLayoutsTest, EveryPictureTheCodeNamesIsThere) {
    std::vector<std::string> pictures = {"image/pop/levelup_eng.png", "image/pop/levelup_chi.png",
                                         "image/pop/level_up_starburst 1.png",
                                         "image/unlockgame/lock_open.png"};
    for (int row = GAME_HAPPYSLOT; row <= GAME_CAT; ++row) {
        pictures.push_back(game_button_list[row].idleImageEn);
        pictures.push_back(game_button_list[row].idleImageCh);
    }
    for (const std::string& path : pictures) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(KOBAL_RESOURCES_DIR) + "/" + path)) << path;
        EXPECT_NE(TextureCache::getInstance()->addImage(path), nullptr) << path;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(KOBAL_RESOURCES_DIR) +
                                                 "/particle/effect_levelup.plist"));
}

} // namespace
