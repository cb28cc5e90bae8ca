// The pop-ups on broken content: a layout that is missing, or one without the pop-up's way out, opens no
// pop-up at all (logged), so the player is never shut in behind a veil with nothing to press; an offer's
// layout that is missing leaves a store that still closes.
#include "DailyBonusLayer.h"
#include "GiftLayer.h"
#include "IAPLayer.h"
#include "IAPNode.h"
#include "PopUpFixture.h"
#include "TempDir.h"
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
         "no node \"button_get\""},
        {"gift, no layout",
         {{"layer/GiftLayer.csb", "{"}},
         [] { return GiftLayer::create(); },
         "layer/GiftLayer.csb"},
        {"gift, no close button",
         {{"layer/GiftLayer.csb", kNoWayOut}},
         [] { return GiftLayer::create(); },
         "no node \"button_close\""},
        {"store, no layout",
         {{"layer/IAPLayer.csb", "[]"}},
         [] { return IAPLayer::create(); },
         "layer/IAPLayer.csb"},
        {"store, no close button",
         {{"layer/IAPLayer.csb", kNoWayOut}},
         [] { return IAPLayer::create(); },
         "no button \"button_close\""},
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
