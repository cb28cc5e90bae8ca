// The pop-ups on broken content: a layout that is missing, or one without the pop-up's way out, opens no
// pop-up at all (logged), so the player is never shut in behind a veil with nothing to press (the daily
// bonus, the gift, the store, the unlock pop-up and the first-run name input alike); an offer's layout that
// is missing leaves a store that still closes.
#include "DailyBonusLayer.h"
#include "GiftLayer.h"
#include "IAPLayer.h"
#include "IAPNode.h"
#include "NameInputLayer.h"
#include "PopUpFixture.h"
#include "TempDir.h"
#include "UnlockNewGameLayer.h"
#include "io/FileUtils.h"

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace ke;

class PopUpContentTest : public kt::PopUpTest {
protected:
    // Content from a folder of its own, searched before the built content: the layouts written there take
    // the place of the real ones; pictures still come from the build.
    void useContent(const std::vector<std::pair<std::string, std::string>>& layouts) {
        for (const auto& [path, text] : layouts) {
            std::filesystem::create_directories(std::filesystem::path(content.file(path)).parent_path());
            kt::writeFile(content.file(path), text);
        }
        FileUtils::getInstance()->setSearchPaths({content.path(), KOBAL_RESOURCES_DIR});
    }
    kt::TempDir content;
};

// The built layout at `path` with the nodes of these names renamed out of the way.
std::string withoutNodes(const std::string& path, const std::vector<std::string>& names) {
    std::string text = kt::readFile(std::string(KOBAL_RESOURCES_DIR) + "/" + path);
    for (const std::string& name : names) {
        const std::string quoted = "\"" + name + "\"";
        const size_t at = text.find(quoted);
        EXPECT_NE(at, std::string::npos) << name << " in " << path;
        if (at != std::string::npos) {
            text.replace(at, quoted.size(), "\"" + name + "_gone\"");
        }
    }
    return text;
}

// A layout that loads but holds nothing to press.
const char* const kNoWayOut = R"({"version": 1, "root": {"type": "Node", "name": "r", "children": [
    {"type": "Sprite", "name": "bg_dailybonus_panel", "image": "image/common/panel_large.png"}]}})";

TEST_F(PopUpContentTest, APopUpWithoutItsLayoutOrItsWayOutIsNotOpened) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> layouts;
        std::function<Node*()> make;
        const char* logged;
    };
    const Case cases[] = {
        {"daily bonus, no layout",
         {{"layer/DailyBonusLayer.csb", ""}},
         [] { return DailyBonusLayer::create(); },
         "layer/DailyBonusLayer.csb"},
        {"daily bonus, no get button",
         {{"layer/DailyBonusLayer.csb", kNoWayOut}},
         [] { return DailyBonusLayer::create(); },
         "no get button; the pop-up is not opened, it would have no way out"},
        {"gift, no layout",
         {{"layer/GiftLayer.csb", "{"}},
         [] { return GiftLayer::create(); },
         "layer/GiftLayer.csb"},
        {"gift, no close button",
         {{"layer/GiftLayer.csb", kNoWayOut}},
         [] { return GiftLayer::create(); },
         "no close button; the pop-up is not opened, it would have no way out"},
        {"store, no layout",
         {{"layer/IAPLayer.csb", "[]"}},
         [] { return IAPLayer::create(); },
         "layer/IAPLayer.csb"},
        {"store, no close button",
         {{"layer/IAPLayer.csb", kNoWayOut}},
         [] { return IAPLayer::create(); },
         "no button \"button_close\" in the root; the pop-up is not opened, it would have no way out"},
        {"unlock, no layout",
         {{"layer/UnlockNewGameLayer.csb", ""}},
         [] { return UnlockNewGameLayer::create(GAME_HAPPYSLOT); },
         "layer/UnlockNewGameLayer.csb: no button \"button_totogame\" or \"button_continue\""},
        {"unlock, neither go nor continue",
         {{"layer/UnlockNewGameLayer.csb",
           withoutNodes("layer/UnlockNewGameLayer.csb", {"button_totogame", "button_continue"})}},
         [] { return UnlockNewGameLayer::create(GAME_HAPPYSLOT); },
         "no button \"button_totogame\" or \"button_continue\" in \"node_content\"; the pop-up is not "
         "opened"},
        {"name input, no layout",
         {{"layer/NameInputLayer.csb", ""}},
         [] { return NameInputLayer::create(); },
         "no sprite \"sprite_next\""},
        {"name input, no arrow",
         {{"layer/NameInputLayer.csb", withoutNodes("layer/NameInputLayer.csb", {"sprite_next"})}},
         [] { return NameInputLayer::create(); },
         "no sprite \"sprite_next\" in \"text_bg\"; the pop-up is not opened"},
        {"name input, no OK button",
         {{"layer/NameInputLayer.csb", withoutNodes("layer/NameInputLayer.csb", {"button_ok"})}},
         [] { return NameInputLayer::create(); },
         "no button \"button_ok\" in \"node_input\"; the pop-up is not opened"},
        {"name input, no name field",
         {{"layer/NameInputLayer.csb", withoutNodes("layer/NameInputLayer.csb", {"input_name"})}},
         [] { return NameInputLayer::create(); },
         "no text field \"input_name\" in \"node_input\"; the pop-up is not opened"},
    };
    openScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        useContent(c.layouts);
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
    }
}

// One way out is enough: an unlock pop-up with only its continue button, or only its go button, opens.
TEST_F(PopUpContentTest, AnUnlockPopUpWithOneOfItsTwoWaysOutOpens) {
    openScreen();
    for (const char* missing : {"button_totogame", "button_continue"}) {
        SCOPED_TRACE(missing);
        useContent(
            {{"layer/UnlockNewGameLayer.csb", withoutNodes("layer/UnlockNewGameLayer.csb", {missing})}});
        EXPECT_NE(UnlockNewGameLayer::create(GAME_HAPPYSLOT), nullptr);
    }
}

TEST_F(PopUpContentTest, AStoreWhoseOffersCannotBeBuiltStillCloses) {
    useContent({{"anim/IAPNode.csb", "not json"}});
    openScreen();
    IAPLayer* store = IAPLayer::create();
    ASSERT_NE(store, nullptr);
    screen->addChild(store, 5);
    advance(1.0);
    EXPECT_TRUE(log.contains("anim/IAPNode.csb")) << log.dump();
    tapPath(store, "button_close");
    EXPECT_EQ(popup("IAPLayer"), nullptr);
}

} // namespace
