// The frame's layouts and pictures in the built Resources/: every node the code looks up exists with the
// kind the code expects, the screens build without a single complaint in the log, and every picture the
// code names by path is there in each language it is asked for.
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

struct NodeExpectation {
    std::string path;  // names from the layout's root, '/'-separated
    std::string kinds; // accepted type names, '|'-separated
};

struct LayoutExpectation {
    std::string file;
    std::vector<NodeExpectation> nodes;
};

const std::vector<LayoutExpectation>& expectations() {
    static const std::vector<LayoutExpectation> table = {
        {"layer/TitleBar.csb",
         {{"message_banner", "Sprite"},
          {"spin_banner", "Sprite"},
          {"panel_option", "Sprite"},
          {"button_options", "Button"},
          {"button_buycoins", "Button"},
          {"text_buy_ch", "Sprite"},
          {"text_buy_en", "Sprite"},
          {"label_showCoins", "Text"},
          {"position_bar", "Node"},
          {"panel_option/sprite_sound_on", "Sprite"},
          {"panel_option/sprite_sound_off", "Sprite"},
          {"panel_option/button_sound_en", "Button"},
          {"panel_option/button_sound_ch", "Button"},
          {"panel_option/button_contact_en", "Button"},
          {"panel_option/button_contact_ch", "Button"},
          {"panel_option/button_share_en", "Button"},
          {"panel_option/button_share_ch", "Button"},
          {"panel_option/button_mainmenu_en", "Button"},
          {"panel_option/button_mainmenu_ch", "Button"}}},
        {"layer/ExpBar.csb",
         {{"bar_bg", "Sprite|Node"}, {"bar_line", "Sprite"}, {"bar_light", "Sprite"}, {"label_exp", "Text"}}},
        {"layer/LevelUpLayer.csb",
         {{"text_level_up", "Sprite"},
          {"gift_box", "Node"},
          {"gift_box/bg_light", "Sprite"},
          {"gift_box/box_light", "Sprite"},
          {"gift_box/box_up", "Sprite"},
          {"gift_box/label_position", "Node"},
          {"text_tap_ch", "Sprite"},
          {"text_tap_en", "Sprite"}}},
        {"layer/UnlockNewGameLayer.csb",
         {{"node_content", "Node"},
          {"node_content/sprite_game", "Sprite"},
          {"node_content/sprite_lock", "Sprite"},
          {"node_content/button_totogame", "Button"},
          {"node_content/button_continue", "Button"},
          {"node_content/title_ch", "Sprite"},
          {"node_content/title_en", "Sprite"},
          {"node_content/text_goto_en", "Sprite"},
          {"node_content/text_goto_ch", "Sprite"},
          {"node_content/text_continue_en", "Sprite"},
          {"node_content/text_continue_ch", "Sprite"}}},
    };
    return table;
}

bool kindAccepted(const std::string& kinds, const std::string& type) {
    std::stringstream alternatives(kinds);
    std::string kind;
    while (std::getline(alternatives, kind, '|')) {
        if (kind == type) {
            return true;
        }
    }
    return false;
}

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

TEST_F(FrameLayoutsTest, TheNodesTheCodeLooksUpExistWithTheirKind) {
    for (const LayoutExpectation& layout : expectations()) {
        SCOPED_TRACE(layout.file);
        Node* root = CSBLoader::createNodeFromFile(layout.file.c_str());
        ASSERT_NE(root, nullptr) << log.dump();
        for (const NodeExpectation& want : layout.nodes) {
            Node* node = find(root, want.path);
            if (!node) {
                ADD_FAILURE() << layout.file << ": no node '" << want.path << "'";
                continue;
            }
            EXPECT_TRUE(kindAccepted(want.kinds, node->getTypeName()))
                << layout.file << ": '" << want.path << "' is a " << node->getTypeName() << ", want "
                << want.kinds;
        }
        step();
    }
}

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
