// The coin store as the lobby and the title bar open it: six offers in table order popping in 0.1 s
// apart, their amounts, prices, percentages and badges per language, and buying through the host, with
// the coins arriving only when the host reports the purchase, once per report, on the desktop host too.
#include "IAPLayer.h"
#include "DesktopHost.h"
#include "DesktopOverlay.h"
#include "GameData.h"
#include "IAPNode.h"
#include "Kobal_Sqlite.h"
#include "NativeEntryPoints.h"
#include "PopUpFixture.h"
#include "SceneQuery.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "platform/Host.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

class IAPLayerTest : public kt::PopUpTest {
protected:
    // A screen with the store on it at z 5, as the title bar's buy-coins button adds it.
    IAPLayer* open(LOCALIZATION_KIND language = LOCALIZATION_EN) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 1000;
        record->saveUserData();
        openScreen(language);
        IAPLayer* layer = IAPLayer::create();
        if (layer) {
            screen->addChild(layer, 5);
        }
        step();
        return layer;
    }
    static std::vector<IAPNode*> offers(IAPLayer* layer) {
        std::vector<IAPNode*> found;
        for (Node* child : layer->getChildren()) {
            if (auto* offer = dynamic_cast<IAPNode*>(child)) {
                found.push_back(offer);
            }
        }
        return found;
    }
    static Node* part(IAPNode* offer, const char* name) {
        return offer->getChildren().empty() ? nullptr : offer->getChildren()[0]->getChildByName(name);
    }
    static std::string text(IAPNode* offer, const char* name) {
        auto* t = dynamic_cast<ui::Text*>(part(offer, name));
        return t ? t->getString() : "(no text)";
    }
    static bool shown(IAPNode* offer, const char* name) {
        Node* n = part(offer, name);
        return n && n->isVisible();
    }
    void buy(IAPNode* offer) { tapNode(part(offer, "button_buy")); }
    // The host reports a completed purchase through its native entry point, as the phone's host does.
    void hostReportsPurchase(const char* productId) {
        HostString id = host->hostString(productId);
        nativeIapSuccess(host->envPointer(), nullptr, id);
        host->deleteLocalRef(host->envPointer(), id);
    }
};

TEST_F(IAPLayerTest, TheSixOffersShowTheTableInOrder) {
    struct Row {
        const char* origin;
        const char* real;
        const char* cost;
        const char* give;
    };
    const Row rows[IAPLayer::OFFERS] = {
        {"500k", "2000k", "$99.99", "300%"}, {"250k", "750k", "$49.99", "200%"},
        {"100k", "200k", "$19.99", "100%"},  {"50k", "75k", "$9.99", "50%"},
        {"25k", "30k", "$4.99", "20%"},      {"10k", "10k", "$1.99", "0%"},
    };
    IAPLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    std::vector<IAPNode*> list = offers(layer);
    ASSERT_EQ(list.size(), 6u);
    float lastY = 1e9f;
    for (int i = 0; i < IAPLayer::OFFERS; ++i) {
        SCOPED_TRACE(i);
        IAPNode* offer = list[i];
        EXPECT_EQ(offer->kind, static_cast<KIND_IAP>(i));
        EXPECT_EQ(offer->getName(), "offer_" + std::to_string(i));
        EXPECT_EQ(offer->getPosition(), layoutNode(layer, "line_" + std::to_string(i))->getPosition());
        EXPECT_LT(offer->getPositionY(), lastY) << "top row first";
        lastY = offer->getPositionY();
        EXPECT_EQ(text(offer, "text_origin"), rows[i].origin);
        EXPECT_EQ(text(offer, "text_real"), rows[i].real);
        EXPECT_EQ(text(offer, "text_cost"), rows[i].cost);
        EXPECT_EQ(text(offer, "text_give"), rows[i].give);
    }
}

// The strike-through spans the base amount and 10 more on each side, whatever the amount's width.
TEST_F(IAPLayerTest, TheStrikeThroughCoversTheBaseAmount) {
    IAPLayer* layer = open();
    advance(1.0);
    for (IAPNode* offer : offers(layer)) {
        SCOPED_TRACE(text(offer, "text_origin"));
        Node* origin = part(offer, "text_origin");
        Node* strike = part(offer, "sprite_delete");
        ASSERT_NE(origin, nullptr);
        ASSERT_NE(strike, nullptr);
        const Rect o = origin->getBoundingBox();
        const Rect s = strike->getBoundingBox();
        EXPECT_NEAR(s.size.width, o.size.width + IAPNode::STRIKE_MARGIN, 0.01f);
        EXPECT_FLOAT_EQ(strike->getScaleY(), 1.f);
        EXPECT_LE(s.getMinX(), o.getMinX());
        EXPECT_GE(s.getMaxX(), o.getMaxX());
        EXPECT_GT(s.getMidY(), o.getMinY());
        EXPECT_LT(s.getMidY(), o.getMaxY());
    }
}

TEST_F(IAPLayerTest, TheCaptionsAndBadgesFollowTheLanguage) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        const bool en = language == LOCALIZATION_EN;
        SCOPED_TRACE(en ? "English" : "Chinese");
        IAPLayer* layer = open(language);
        std::vector<IAPNode*> list = offers(layer);
        ASSERT_EQ(list.size(), 6u);
        for (int i = 0; i < IAPLayer::OFFERS; ++i) {
            SCOPED_TRACE(i);
            IAPNode* offer = list[i];
            EXPECT_EQ(shown(offer, "text_gift_en"), en);
            EXPECT_EQ(shown(offer, "text_gift_ch"), !en);
            EXPECT_EQ(shown(offer, "text_buy_en"), en);
            EXPECT_EQ(shown(offer, "text_buy_ch"), !en);
            // Hot on the 200k offer only, best value on the 2000k offer only, in the language's twin.
            EXPECT_EQ(shown(offer, "text_hot_en"), en && i == IAP_200K);
            EXPECT_EQ(shown(offer, "text_hot_ch"), !en && i == IAP_200K);
            EXPECT_EQ(shown(offer, "text_value_en"), en && i == IAP_2000K);
            EXPECT_EQ(shown(offer, "text_value_ch"), !en && i == IAP_2000K);
            EXPECT_TRUE(shown(offer, "button_buy"));
        }
        EXPECT_EQ(layoutNode(layer, "title_en")->isVisible(), en);
        EXPECT_EQ(layoutNode(layer, "title_ch")->isVisible(), !en);
        screen->removeFromParent();
    }
}

// Offer i starts 0.1 s after offer i - 1 and takes the pop-in's 0.36 s: all six are in place after 0.86 s.
TEST_F(IAPLayerTest, TheOffersPopInOneAfterAnother) {
    IAPLayer* layer = open();
    std::vector<IAPNode*> list = offers(layer);
    ASSERT_EQ(list.size(), 6u);
    // One frame in: the first offer has started, the others wait.
    EXPECT_GT(list[0]->getScale(), 0.f);
    for (int i = 1; i < IAPLayer::OFFERS; ++i) {
        EXPECT_EQ(list[i]->getScale(), 0.f) << i;
    }
    // Just after each start, that offer grows and the next one still waits.
    for (int i = 0; i < IAPLayer::OFFERS; ++i) {
        SCOPED_TRACE(i);
        run.advance(0.1 * i + 0.05 - run.time() + 1.0 / 60);
        EXPECT_GT(list[i]->getScale(), 0.f);
        if (i + 1 < IAPLayer::OFFERS) {
            EXPECT_EQ(list[i + 1]->getScale(), 0.f);
        }
    }
    advance(0.86 - 0.55);
    for (IAPNode* offer : list) {
        EXPECT_FLOAT_EQ(offer->getScale(), 1.f);
    }
}

// Buying asks the host for the product and changes no coins; the host's report is paid on the next frame,
// once, with the purchase sound and the wallet's animation, and saved.
TEST_F(IAPLayerTest, APurchaseIsCreditedOnlyWhenTheHostReportsItAndOnlyOnce) {
    IAPLayer* layer = open();
    advance(1.0);
    IAPNode* offer = offers(layer)[IAP_200K];
    buy(offer);
    ASSERT_EQ(host->count("showIAp"), 1);
    EXPECT_STREQ(host->callsOf("showIAp")[0].args[0].stringValue(), "com.kobal.slotmachine.iap.200k");
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    advance(5.0);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000) << "buying alone changes no coins";
    EXPECT_EQ(popup("IAPLayer"), layer) << "the store stays open";

    hostReportsPurchase("com.kobal.slotmachine.iap.200k");
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 1000) << "paid on the main thread's next frame";
    step(2);
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 201000);
    EXPECT_EQ(storedColumn("money"), 201000);
    EXPECT_EQ(effectCount("sound/coins_purchase.mp3"), 1);
    EXPECT_EQ(title()->labelShowCoins->getString(), "201000");
    EXPECT_EQ(title()->labelAddMoney->getString(), TitleLayer::addMoneyText(200000));
    advance(3.0);
    EXPECT_EQ(storedColumn("money"), 201000) << "a report is paid once, not on every frame";
    EXPECT_EQ(effectCount("sound/coins_purchase.mp3"), 1);
}

// A report the store knows nothing of credits nothing; a purchase completed after the store closed is
// credited all the same.
TEST_F(IAPLayerTest, ReportsAreCreditedByProductWhetherOrNotTheStoreIsOpen) {
    IAPLayer* layer = open();
    advance(1.0);
    buy(offers(layer)[IAP_10K]);
    tapPath(layer, "button_close");
    EXPECT_EQ(popup("IAPLayer"), nullptr) << "closed at once";
    EXPECT_TRUE(log.contains("close iap layer")) << log.dump();
    hostReportsPurchase("com.kobal.slotmachine.iap.unknown");
    hostReportsPurchase("");
    step(2);
    EXPECT_EQ(storedColumn("money"), 1000);
    hostReportsPurchase("com.kobal.slotmachine.iap.10k");
    step(2);
    EXPECT_EQ(storedColumn("money"), 11000);
}

// On the lobby the store stands on the scene, beside the screen, and the wallet still animates.
TEST_F(IAPLayerTest, OnTheSceneTheRunningScreenStillShowsTheCredit) {
    open();
    IAPLayer* onScene = IAPLayer::create();
    scene->addChild(onScene, 5);
    advance(1.0);
    buy(offers(onScene)[IAP_30K]);
    ASSERT_EQ(host->count("showIAp"), 1);
    hostReportsPurchase("com.kobal.slotmachine.iap.30k");
    step(2);
    EXPECT_EQ(storedColumn("money"), 31000);
    EXPECT_EQ(title()->labelAddMoney->getString(), TitleLayer::addMoneyText(30000));
    tapPath(onScene, "button_close");
    for (Node* child : scene->getChildren()) {
        EXPECT_EQ(dynamic_cast<IAPLayer*>(child), nullptr) << "closed";
    }
}

// With the desktop host and its purchase dialog: cancel credits nothing, confirm credits the offer once,
// and the dialog covers the store while it asks.
class DesktopStoreTest : public IAPLayerTest {
protected:
    void SetUp() override {
        IAPLayerTest::SetUp();
        desktop = DesktopHost::install(); // replaces the recording host
        DesktopOverlay::install(*desktop);
        host = nullptr;
    }
    void tapDialog(const char* button) {
        Node* n = SceneQuery::findTopmostVisible(scene, std::string("desktop_purchase/") + button);
        ASSERT_NE(n, nullptr) << button;
        run.tap(SceneQuery::worldCentre(n));
    }
    DesktopHost* desktop = nullptr;
};

TEST_F(DesktopStoreTest, ACancelledPurchaseCreditsNothingAndAConfirmedOneCreditsOnce) {
    IAPLayer* layer = open();
    advance(1.0);
    IAPNode* offer = offers(layer)[IAP_75K];

    buy(offer);
    step();
    Node* dialog = scene->getChildByName("desktop_purchase");
    ASSERT_NE(dialog, nullptr);
    auto* what = dynamic_cast<ui::Text*>(dialog->getChildByName("label_offer"));
    ASSERT_NE(what, nullptr) << "the dialog says what is bought";
    EXPECT_EQ(what->getString(), "75k coins, +50 %, $9.99") << "as the store's row shows it";
    run.tap(Vec2(320, 60)); // the dialog's veil takes it: the store below hears nothing
    EXPECT_NE(scene->getChildByName("desktop_purchase"), nullptr);
    tapDialog("button_cancel");
    EXPECT_EQ(scene->getChildByName("desktop_purchase"), nullptr);
    advance(2.0);
    EXPECT_EQ(storedColumn("money"), 1000);
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());

    buy(offer);
    step();
    tapDialog("button_confirm");
    advance(2.0);
    EXPECT_EQ(storedColumn("money"), 76000);
    EXPECT_EQ(effectCount("sound/coins_purchase.mp3"), 1);
    EXPECT_EQ(popup("IAPLayer"), layer);
}

// Headless runs have no dialog: every purchase is confirmed at once and credited once.
TEST_F(DesktopStoreTest, WithoutTheDialogAPurchaseIsConfirmedAtOnce) {
    desktop->setPurchaseConfirm(nullptr);
    IAPLayer* layer = open();
    advance(1.0);
    buy(offers(layer)[IAP_2000K]);
    EXPECT_EQ(scene->getChildByName("desktop_purchase"), nullptr);
    advance(1.0);
    EXPECT_EQ(storedColumn("money"), 2001000);
    EXPECT_TRUE(log.contains("purchase of com.kobal.slotmachine.iap.2000k completed")) << log.dump();
}

} // namespace
