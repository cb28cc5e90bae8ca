// The desktop stand-ins for the phone's advertisement and store dialog drawn for real (offscreen GL, no
// display) in both languages: what they say (the offer as the store shows it, the countdown) and that their
// texts stay on their pictures. The pictures are kept in the build's test-artifacts/ folder.
#include "../screens/OffscreenScreenTest.h"
#include "DesktopHost.h"
#include "DesktopOverlay.h"
#include "SceneQuery.h"
#include "ScreenLayoutCheck.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ke;

class DesktopOverlayScreenshotTest : public kt::OffscreenGameTest {
protected:
    void SetUp() override {
        kt::OffscreenGameTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        desktop = DesktopHost::install(); // after the fixture's recording host: the stand-ins are ours
        DesktopOverlay::install(*desktop);
        LocalizationReader::getInstance()->init(); // the texts; each case then picks its language
    }
    void TearDown() override {
        Director::getInstance()->getScheduler()->unscheduleAll(); // an advertisement left running
        kt::OffscreenGameTest::TearDown();
    }

    // The texts of the labels under `root` (visible ones only), whatever kind of label shows them.
    static void texts(Node* root, std::vector<std::pair<Node*, std::string>>& out) {
        if (!root->isVisible()) {
            return;
        }
        if (auto* text = dynamic_cast<ui::Text*>(root)) {
            out.emplace_back(root, text->getString());
        } else if (auto* label = dynamic_cast<Label*>(root)) {
            out.emplace_back(root, label->getString());
        }
        for (Node* child : root->getChildren()) {
            texts(child, out);
        }
    }
    static std::string textOf(Node* root, const std::string& name) {
        Node* n = SceneQuery::findTopmostVisible(root, name);
        if (auto* text = dynamic_cast<ui::Text*>(n)) {
            return text->getString();
        }
        if (auto* label = dynamic_cast<Label*>(n)) {
            return label->getString();
        }
        return "(no label " + name + ")";
    }
    // The node's box on screen (design coordinates).
    static Rect box(Node* n) {
        Vec2 a = n->convertToWorldSpace(Vec2(0.f, 0.f));
        Vec2 b = n->convertToWorldSpace(Vec2(n->getContentSize().width, n->getContentSize().height));
        return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    static bool inside(const Rect& inner, const Rect& outer) {
        return inner.getMinX() >= outer.getMinX() - 0.5f && inner.getMaxX() <= outer.getMaxX() + 0.5f &&
               inner.getMinY() >= outer.getMinY() - 0.5f && inner.getMaxY() <= outer.getMaxY() + 0.5f;
    }
    // Every label of the stand-in lies on its panel and no two labels overlap.
    void expectTidy(Node* standIn, const std::string& panelName) {
        Node* panel = SceneQuery::findTopmostVisible(standIn, panelName);
        ASSERT_NE(panel, nullptr) << panelName;
        std::vector<std::pair<Node*, std::string>> labels;
        texts(standIn, labels);
        EXPECT_GE(labels.size(), 3u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(inside(box(labels[i].first), box(panel)))
                << "\"" << labels[i].second << "\" leaves " << panelName;
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(box(labels[i].first).intersectsRect(box(labels[j].first)))
                    << "\"" << labels[i].second << "\" covers \"" << labels[j].second << "\"";
            }
        }
    }

    // The game's own layout check over the whole scene as dumped: every text on its picture, none over
    // another; `texts` of them on the stand-in's screen at least.
    void expectTidyScreen(const std::string& what, int texts) {
        const kt::LayoutReport report =
            kt::expectTidyLayout(nlohmann::json::parse(SceneQuery::dumpJson(scene)), what);
        EXPECT_GE(report.texts, texts) << what;
    }

    DesktopHost* desktop = nullptr;
};

TEST_F(DesktopOverlayScreenshotTest, TheAdvertisementFillsTheWindowCountsDownAndClosesWhenItPays) {
    struct Case {
        LOCALIZATION_KIND language;
        const char* picture;
        const char* atTwo;
        const char* atOne;
    };
    for (const Case& c : {Case{LOCALIZATION_EN, "desktop-ad-en.png", "Reward in 2 s", "Reward in 1 s"},
                          Case{LOCALIZATION_CH, "desktop-ad-zh.png", "2 秒后获得奖励", "1 秒后获得奖励"}}) {
        SCOPED_TRACE(c.picture);
        clearScene(c.language);
        desktop->setAdvertisementSeconds(2.f);
        ThirdPartyManager::showInterstitial();
        advance(0.5);
        Node* ad = scene->getChildByName("desktop_ad");
        ASSERT_NE(ad, nullptr);
        Image shot = shoot(c.picture);
        // A full-window panel: the game's background covers the whole design area.
        Node* bg = SceneQuery::findTopmostVisible(ad, "ad_background");
        ASSERT_NE(bg, nullptr);
        EXPECT_TRUE(inside(Rect(0, 0, 640, 1136), box(bg)));
        EXPECT_EQ(textOf(ad, "label_countdown"), c.atTwo);
        expectTidy(ad, "ad_panel");
        expectTidyScreen(std::string("the advertisement, ") + c.picture, 3);
        kt::expectRichPicture(shot, 90);

        advance(1.0);
        EXPECT_EQ(textOf(ad, "label_countdown"), c.atOne);
        EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
        advance(0.6); // it pays at 2 s and goes with the payment
        EXPECT_EQ(scene->getChildByName("desktop_ad"), nullptr);
        EXPECT_TRUE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
        ThirdPartyManager::getInstance()->coinQueue.clear();
    }
}

TEST_F(DesktopOverlayScreenshotTest, ThePurchaseDialogNamesTheOfferAsTheStoreShowsIt) {
    struct Case {
        LOCALIZATION_KIND language;
        KIND_IAP offer;
        const char* picture;
        const char* named;
    };
    for (const Case& c :
         {Case{LOCALIZATION_EN, IAP_30K, "desktop-purchase-en.png", "30k coins, +20 %, $4.99"},
          Case{LOCALIZATION_CH, IAP_30K, "desktop-purchase-zh.png", "30k 金币，+20 %，$4.99"},
          Case{LOCALIZATION_EN, IAP_2000K, "desktop-purchase-2000k-en.png", "2000k coins, +300 %, $99.99"},
          Case{LOCALIZATION_EN, IAP_10K, "desktop-purchase-10k-en.png", "10k coins, $1.99"}}) {
        SCOPED_TRACE(c.picture);
        clearScene(c.language);
        Sprite* store = Sprite::create("image/common/bg_purple.png"); // the screen the store was opened on
        store->setPosition(320.f, 568.f);
        scene->addChild(store);
        ThirdPartyManager::inAppPurchase(c.offer);
        advance(0.5);
        Node* dialog = scene->getChildByName("desktop_purchase");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(textOf(dialog, "label_offer"), c.named);
        std::vector<std::pair<Node*, std::string>> labels;
        texts(dialog, labels);
        for (const auto& [node, text] : labels) {
            EXPECT_EQ(text.find("com.kobal"), std::string::npos) << "the product id shows: " << text;
        }
        expectTidy(dialog, "purchase_panel");
        expectTidyScreen(std::string("the purchase dialog, ") + c.picture, 5); // with the buttons' captions
        kt::expectRichPicture(shoot(c.picture), 40);                           // the screen below is veiled
        run.tap(SceneQuery::worldCentre(SceneQuery::findTopmostVisible(dialog, "button_cancel")));
        EXPECT_EQ(scene->getChildByName("desktop_purchase"), nullptr);
    }
}

} // namespace
