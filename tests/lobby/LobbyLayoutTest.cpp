// The lobby's words against its art while the news banner scrolls a win over the top of the list: the
// banner's line stays in its window, and the first machine's name stays clear of the banner
// (kt::checkScreenLayout on the scene's dump), in both languages.
#include "LobbyFixture.h"
#include "SceneQuery.h"
#include "ScreenLayoutCheck.h"
#include "StartMenuLayer.h"
#include "TitleLayer.h"

#include <nlohmann/json.hpp>
#include <string>

namespace {

class LobbyLayoutTest : public kt::LobbyTest {};

TEST_F(LobbyLayoutTest, TheNewsBannerScrollsOverNoMachinesName) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language == LOCALIZATION_EN ? "en" : "zh");
        openLobby(language);
        ASSERT_NE(lobby->titleLayer, nullptr);
        ke::Node* root = lobby->titleLayer->getChildByName("title_root");
        ASSERT_NE(root, nullptr);
        ke::Node* banner = root->getChildByName("message_banner");
        ASSERT_NE(banner, nullptr);
        lobby->titleLayer->insertMessageEventToTextBanner(888000, "777", "Alice");
        // The banner faded in, then its line on the way through.
        for (double at : {1.0, 5.0, 9.0}) {
            advance(at == 1.0 ? 1.0 : 4.0);
            ASSERT_GT(banner->getDisplayedOpacity(), 0) << "the banner shows at " << at << " s";
            const nlohmann::json tree = nlohmann::json::parse(SceneQuery::dumpJson(scene));
            const kt::LayoutReport report =
                kt::expectTidyLayout(tree, "the lobby with news at " + std::to_string(at) + " s");
            EXPECT_GT(report.texts, 5);
        }
        lobby->removeFromParent();
    }
}

} // namespace
