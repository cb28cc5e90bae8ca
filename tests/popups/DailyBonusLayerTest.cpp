// The daily bonus pop-up as the lobby opens it: the run's days stamped, today's amount paid once by the get
// button (however fast it is pressed), no way out but collecting, and the captions by language.
#include "DailyBonusLayer.h"
#include "GameData.h"
#include "Kobal_Sqlite.h"
#include "PopUpFixture.h"
#include "TitleLayer.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>

namespace {

using namespace ke;

class DailyBonusLayerTest : public kt::PopUpTest {
protected:
    // The record as the calendar rule left it, then the lobby's pop-up on a screen (z 5).
    DailyBonusLayer* open(int index, bool collected, LOCALIZATION_KIND language = LOCALIZATION_EN) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->currentDailyBonusIndex = index;
        record->isDailyBonusGet = collected;
        record->money = 1000;
        record->saveUserData();
        openScreen(language);
        DailyBonusLayer* layer = DailyBonusLayer::create();
        if (layer) {
            screen->addChild(layer, 5);
        }
        step();
        return layer;
    }
    static Node* box(DailyBonusLayer* layer, int day) {
        return layoutNode(layer, "bg_dailybonus_panel/content_container_" + std::to_string(day));
    }
    // The stamp sprites in a day's box (the layout's own box picture aside).
    static std::vector<Sprite*> stamps(DailyBonusLayer* layer, int day) {
        std::vector<Sprite*> found;
        if (Node* b = box(layer, day)) {
            for (Node* child : b->getChildren()) {
                auto* sprite = dynamic_cast<Sprite*>(child);
                if (sprite && sprite->getImagePath().find("sign_accepted") != std::string::npos) {
                    found.push_back(sprite);
                }
            }
        }
        return found;
    }
    // Days whose stamp shows.
    static int visibleStamps(DailyBonusLayer* layer) {
        int n = 0;
        for (int day = 0; day < DailyBonusLayer::DAYS; ++day) {
            for (Sprite* s : stamps(layer, day)) {
                n += s->isVisible();
            }
        }
        return n;
    }
    void tapGet(DailyBonusLayer* layer) { tapPath(layer, "bg_dailybonus_panel/button_get"); }
};

TEST_F(DailyBonusLayerTest, EveryDayShowsItsAmountAndTheRunsDaysAreStamped) {
    struct Case {
        int index;
        int visibleBefore; // stamps showing before collecting: the earlier days of the run
        int pays;
    };
    const Case cases[] = {{0, 0, 500}, {3, 3, 2000}, {6, 6, 3500}};
    for (const Case& c : cases) {
        SCOPED_TRACE("day index " + std::to_string(c.index));
        DailyBonusLayer* layer = open(c.index, false);
        ASSERT_NE(layer, nullptr);
        for (int day = 0; day < DailyBonusLayer::DAYS; ++day) {
            Node* b = box(layer, day);
            ASSERT_NE(b, nullptr) << day;
            bool amountShown = false;
            for (Node* child : b->getChildren()) {
                if (auto* label = dynamic_cast<Label*>(child)) {
                    amountShown |= label->getString() == std::to_string(daily_bonus_list[day]);
                }
            }
            EXPECT_TRUE(amountShown) << "day " << day;
            EXPECT_EQ(stamps(layer, day).size(), day <= c.index ? 1u : 0u) << "day " << day;
        }
        EXPECT_EQ(visibleStamps(layer), c.visibleBefore);
        ASSERT_NE(layer->spriteAccepted, nullptr);
        EXPECT_FALSE(layer->spriteAccepted->isVisible()) << "today's stamp waits for the collection";
        EXPECT_EQ(layer->spriteAccepted->getParent(), box(layer, c.index));

        advance(0.7); // popped in
        tapGet(layer);
        EXPECT_TRUE(layer->spriteAccepted->isVisible());
        EXPECT_GT(layer->spriteAccepted->getScale(), 4.5f) << "the stamp comes down from five times its size";
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000) << "paid when the stamp lands";
        advance(0.3);
        EXPECT_FLOAT_EQ(layer->spriteAccepted->getScale(), 1.f);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000 + c.pays);
        EXPECT_EQ(storedColumn("money"), 1000 + c.pays);
        EXPECT_EQ(storedColumn("isDailyBonusGet"), 1);
        EXPECT_EQ(title()->labelShowCoins->getString(), std::to_string(1000 + c.pays));
        EXPECT_EQ(title()->labelAddMoney->getString(), "+" + std::to_string(c.pays));
        EXPECT_EQ(effectCount("sound/gaizhang.mp3"), 1);
        EXPECT_EQ(visibleStamps(layer), c.visibleBefore + 1);
        ASSERT_NE(popup("DailyBonusLayer"), nullptr) << "open until 0.8 s after the payment";
        advance(0.85);
        EXPECT_EQ(popup("DailyBonusLayer"), nullptr);
        screen->removeFromParent();
        audio->clear();
    }
}

// However fast the button is pressed, in one frame or over the stamp's flight, today's amount is paid once.
TEST_F(DailyBonusLayerTest, PressingGetAgainAndAgainPaysOnce) {
    DailyBonusLayer* layer = open(6, false);
    ASSERT_NE(layer, nullptr);
    advance(0.7);
    tapGet(layer);
    tapGet(layer);
    EXPECT_FALSE(layer->buttonGet->isEnabled());
    for (int i = 0; i < 6; ++i) {
        step(5);
        if (popup("DailyBonusLayer")) {
            tapGet(layer);
        }
    }
    layer->buttonCallBackGet(layer->buttonGet, 2); // even a press that reaches the handler itself
    advance(1.2);
    EXPECT_EQ(popup("DailyBonusLayer"), nullptr);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000 + 3500);
    EXPECT_EQ(storedColumn("money"), 1000 + 3500);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    EXPECT_EQ(effectCount("sound/gaizhang.mp3"), 1);
}

TEST_F(DailyBonusLayerTest, NothingButTheGetButtonClosesIt) {
    DailyBonusLayer* layer = open(2, false);
    ASSERT_NE(layer, nullptr);
    advance(0.7);
    for (Vec2 p : {Vec2(10, 10), Vec2(320, 568), Vec2(630, 1120), Vec2(320, 1100)}) {
        run.tap(p);
    }
    run.key(EventKeyboard::KeyCode::KEY_BACK);
    advance(30.0);
    EXPECT_EQ(popup("DailyBonusLayer"), layer);
    EXPECT_EQ(screen->touchesBegan, 0) << "the screen under the pop-up gets no touch";
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000);
    EXPECT_EQ(storedColumn("isDailyBonusGet"), 0);
    // A press that does not end on the button (began, then cancelled) collects nothing either.
    layer->buttonCallBackGet(layer->buttonGet, 0);
    layer->buttonCallBackGet(layer->buttonGet, 3);
    advance(2.0);
    EXPECT_EQ(popup("DailyBonusLayer"), layer);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000);
}

TEST_F(DailyBonusLayerTest, ThePanelPopsInAfterAWait) {
    DailyBonusLayer* layer = open(0, false);
    Node* panel = layoutNode(layer, "bg_dailybonus_panel");
    ASSERT_NE(panel, nullptr);
    advance(0.25);
    EXPECT_EQ(panel->getScale(), 0.f);
    advance(0.23);
    EXPECT_GT(panel->getScale(), 1.0f) << "overshooting";
    advance(0.3);
    EXPECT_EQ(panel->getScale(), 1.f);
}

TEST_F(DailyBonusLayerTest, TheCaptionsAndStampFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        const bool english = language == LOCALIZATION_EN;
        SCOPED_TRACE(english ? "English" : "Chinese");
        DailyBonusLayer* layer = open(1, false, language);
        ASSERT_NE(layer, nullptr);
        for (const char* path : {"bg_dailybonus_panel/title", "bg_dailybonus_panel/button_get/text_get"}) {
            EXPECT_EQ(layoutNode(layer, std::string(path) + "_en")->isVisible(), english) << path;
            EXPECT_EQ(layoutNode(layer, std::string(path) + "_ch")->isVisible(), !english) << path;
        }
        EXPECT_EQ(layer->spriteAccepted->getImagePath(), english ? "image/dailybonus/sign_accepted_eng.png"
                                                                 : "image/dailybonus/sign_accepted_chi.png");
        screen->removeFromParent();
    }
}

// Opened again on a day whose bonus was already collected (the lobby does not, a developer's --open can):
// every stamp of the run shows, and pressing get closes the pop-up without paying a second time.
TEST_F(DailyBonusLayerTest, ADayAlreadyCollectedIsNotPaidAgain) {
    DailyBonusLayer* layer = open(4, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(visibleStamps(layer), 5);
    advance(0.7);
    tapGet(layer);
    advance(1.2);
    EXPECT_EQ(popup("DailyBonusLayer"), nullptr);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000);
    EXPECT_EQ(storedColumn("money"), 1000);
    EXPECT_TRUE(log.contains("already collected")) << log.dump();
}

// A stored day index outside the week (a damaged save) shows and pays the first day, never a day that
// does not exist.
TEST_F(DailyBonusLayerTest, ADayIndexOutsideTheWeekIsTheFirstDay) {
    for (int index : {-3, 7, 1000}) {
        SCOPED_TRACE(index);
        DailyBonusLayer* layer = open(index, false);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(visibleStamps(layer), 0);
        ASSERT_NE(layer->spriteAccepted, nullptr);
        EXPECT_EQ(layer->spriteAccepted->getParent(), box(layer, 0));
        advance(0.7);
        tapGet(layer);
        advance(1.2);
        EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1500);
        screen->removeFromParent();
    }
}

} // namespace

namespace {

ke::Rect worldBoxOf(const ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().apply(ke::Rect(0.f, 0.f, size.width, size.height));
}

// Every day's box stands on the panel's velvet, clear of its gold frame (the frame takes 27 of the panel
// picture's 600 x 800 pixels at each side), today's box at the top of its pulse too.
TEST_F(DailyBonusLayerTest, EveryDaysBoxStandsClearOfThePanelsFrame) {
    DailyBonusLayer* layer = open(3, false);
    ASSERT_NE(layer, nullptr);
    advance(1.0); // the panel has popped in
    Node* panel = layoutNode(layer, "bg_dailybonus_panel");
    ASSERT_NE(panel, nullptr);
    const ke::Rect p = worldBoxOf(panel);
    const float frameX = p.size.width * 27.f / 600.f, frameY = p.size.height * 27.f / 800.f;
    const float margin = 6.f;
    for (float pulse : {1.f, DailyBonusLayer::TODAY_PULSE}) {
        for (int day = 0; day < DailyBonusLayer::DAYS; ++day) {
            SCOPED_TRACE("day " + std::to_string(day + 1) + " at scale " + std::to_string(pulse));
            Node* container = box(layer, day);
            ASSERT_NE(container, nullptr);
            container->stopAllActions();
            container->setScale(pulse);
            Node* picture = container->getChildByName("day_box");
            ASSERT_NE(picture, nullptr);
            const ke::Rect b = worldBoxOf(picture);
            EXPECT_GE(b.getMinX(), p.getMinX() + frameX + margin);
            EXPECT_LE(b.getMaxX(), p.getMaxX() - frameX - margin);
            EXPECT_GE(b.getMinY(), p.getMinY() + frameY + margin);
            EXPECT_LE(b.getMaxY(), p.getMaxY() - frameY - margin);
        }
    }
}

} // namespace
