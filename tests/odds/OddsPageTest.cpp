// The odds as a player reads them: every machine's rules page carries its odds block in both languages with
// the figures of the odds table, and the lucky wheel's own page lists its multipliers with their chances as
// the wheel's rules draw them.
#include "FrameFixture.h"
#include "HintLayer.h"
#include "base/Ref.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

class OddsPageTest : public kt::FrameTest {
protected:
    // Opens a fresh screen in the given language and lays the page over it as a child, so `screen`
    // must outlive the use of the returned pointer. A page that could not be created comes back as
    // null, which the callers assert on before reading it.
    HintLayer* openPage(KIND_GAME game, LOCALIZATION_KIND language) {
        openScreen(language);
        HintLayer* page = HintLayer::create(game);
        if (page) {
            screen->addChild(page, 5);
        }
        // The extra 0.1 s carries the clock past the end of the opening, so the texts are read
        // from a page at rest.
        advance(HintLayer::OPEN_DURATION + 0.1);
        return page;
    }
    // A missing node or one that is not a text yields a string naming its path, so a failed
    // comparison shows which path was wrong instead of crashing on null.
    static std::string textAt(Node* from, const std::string& path) {
        auto* text = dynamic_cast<ui::Text*>(findPath(from, path));
        return text ? text->getString() : "(no text at " + path + ")";
    }
};

TEST_F(OddsPageTest, EveryRulesPageShowsItsOddsInBothLanguages) {
    struct Page {
        KIND_GAME game;
        const char* root; // the page layout's root
        std::vector<std::string> figures;
    };
    // The figures are the table's shares rounded for the reader: the 777 slot's return of 353/895
    // = 0.3944 shows as 39.4%.
    const Page pages[] = {
        {GAME_HAPPYSLOT, "hinthappyslot_root", {"93.1%", "100%", "22.9%", "555"}},
        {GAME_LUCKYSPIN, "hintluckyspin_root", {"86.5%", "100%", "3%"}},
        {GAME_CAT, "hintcat_root", {"105.8%", "89.8%", "35%", "4%", "888000"}},
        {GAME_LINE, "hintline_root", {"39.4%", "21.2%", "7.4%", "5000", "90%", "20", "107%", "1000", "91%"}},
    };
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        const bool chinese = language == LOCALIZATION_CH;
        for (const Page& p : pages) {
            SCOPED_TRACE(std::string(p.root) + (chinese ? " in Chinese" : " in English"));
            HintLayer* page = openPage(p.game, language);
            ASSERT_NE(page, nullptr);
            const std::string block = std::string(p.root) + "/container/odds/odds_root/";
            EXPECT_EQ(textAt(page, block + "text_title"), chinese ? "概率" : "ODDS");
            const std::string odds = textAt(page, block + "text_odds");
            for (const std::string& figure : p.figures) {
                EXPECT_NE(odds.find(figure), std::string::npos) << figure << " in: " << odds;
            }
            // Without its first letter the word matches both "Return" and "return".
            EXPECT_NE(odds.find(chinese ? "返还率" : "eturn"), std::string::npos) << odds;
            EXPECT_EQ(odds.find('{'), std::string::npos) << "every figure filled in: " << odds;
            page->removeFromParent();
            screen->removeFromParent();
            step();
        }
    }
    EXPECT_FALSE(log.contains("no text")) << log.dump();
}

TEST_F(OddsPageTest, TheWheelsPageListsItsMultipliersWithTheirChances) {
    HintLayer* page = openPage(GAME_LUCKYSPIN, LOCALIZATION_EN);
    ASSERT_NE(page, nullptr);
    // The rows add up to the wheel's return on its rules page: 10 × 0.01 + 5 × 0.02 + 2 × 0.22 +
    // 0.5 × 0.375 + 0.1 × 0.375 = 0.865, or 86.5%.
    const char* expected[][2] = {
        {"×10", "1%"}, {"×5", "2%"}, {"×2", "22%"}, {"×0.5", "37.5%"}, {"×0.1", "37.5%"}};
    for (int i = 0; i < HintLayer::LUCKY_SPIN_ROWS; ++i) {
        SCOPED_TRACE(i);
        const std::string row = "hintluckyspin_root/container/row_" + std::to_string(i) + "/";
        EXPECT_EQ(textAt(page, row + "text_rate"), expected[i][0]);
        EXPECT_EQ(textAt(page, row + "text_chance"), expected[i][1]);
    }
    // Summed from the unrounded chances, not the printed percentages, hence the tight tolerance.
    double total = 0;
    for (const HintLayer::WheelRow& row : HintLayer::wheelRows()) {
        total += row.chance;
    }
    EXPECT_NEAR(total, 1.0, 1e-12) << "every draw lands on one row";

    // Closing takes the page off its parent, which may drop the last other reference; this one
    // keeps it alive for the getParent() check.
    RefPtr<HintLayer> kept(page);
    run.tap(Vec2(320.f, 568.f)); // a page like the others: a tap closes it
    advance(HintLayer::CLOSE_DURATION + 0.1);
    EXPECT_EQ(kept->getParent(), nullptr);
}

} // namespace
