// The desktop program's stand-ins for the host's advertisement and purchase screens.
#include "DesktopOverlay.h"
#include "DesktopHost.h"
#include "EngineTest.h"
#include "Kobal_Sqlite.h"
#include "SceneQuery.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "scene/Director.h"

namespace {

using namespace ke;

// Runs the purchase dialog and the advertisement against a fresh player record. A request goes in
// through ThirdPartyManager, a later frame puts the overlay into the scene, and its outcome comes
// back through the coin queue, which the tests read. A listener on the scene counts the touches
// that get past an overlay.
class DesktopOverlayTest : public kt::EngineTest {
protected:
    DesktopHost* host = nullptr;
    int seenBelow = 0;

    void SetUp() override {
        kt::EngineTest::SetUp();
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        // The record is a singleton: it is reset and read anew so that money starts at 50000, the
        // sum the purchase test builds on.
        Kobal_Sqlite::resetForTests();
        ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
        // Reports left in the shared queue by another test would look like a reward here.
        ThirdPartyManager::getInstance()->coinQueue.clear();
        host = DesktopHost::install();
        DesktopOverlay::install(*host);
        // Something under the overlays that would like every touch.
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch*, Event*) {
            // It claims each touch that reaches it, so a count of 0 proves that the overlay
            // swallowed the tap.
            ++seenBelow;
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
    }
    void TearDown() override {
        ThirdPartyManager::getInstance()->coinQueue.clear();
        // The scene with its overlays goes first, while the host they work with is still in place.
        Director::getInstance()->reset();
        Host::setEnvironment(nullptr);
        kt::EngineTest::TearDown();
    }
    void tapNode(const std::string& name) {
        Node* n = SceneQuery::findTopmostVisible(scene, name);
        // A fatal assertion leaves this helper only; the calling test runs on.
        ASSERT_NE(n, nullptr) << name;
        run.tap(SceneQuery::worldCentre(n));
    }
};

TEST_F(DesktopOverlayTest, PurchaseWaitsForTheDialogAndCreditsOnlyWhenConfirmed) {
    ThirdPartyManager::inAppPurchase(IAP_30K);
    step();
    ASSERT_NE(scene->getChildByName("desktop_purchase"), nullptr);
    run.tap(Vec2(20, 20)); // the veil takes it
    EXPECT_EQ(seenBelow, 0);
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());

    tapNode("desktop_purchase/button_cancel");
    EXPECT_EQ(scene->getChildByName("desktop_purchase"), nullptr);
    step();
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());

    ThirdPartyManager::inAppPurchase(IAP_30K);
    step();
    tapNode("desktop_purchase/button_confirm");
    step(); // the report reaches the queue at the start of the next frame
    ASSERT_TRUE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
    // The queued report is worked off here, and only then does the money change.
    ThirdPartyManager::getInstance()->releaseCoinQueue();
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, 50000 + 30000);
}

TEST_F(DesktopOverlayTest, AdvertisementShowsForItsTimeThenRewards) {
    host->setAdvertisementSeconds(2.f);
    ThirdPartyManager::showInterstitial();
    step();
    ASSERT_NE(scene->getChildByName("desktop_ad"), nullptr);
    advance(1.0);
    EXPECT_NE(scene->getChildByName("desktop_ad"), nullptr);
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
    // 1.0 + 1.1 s is past the 2 s set above, so the screen closes by itself, without a tap.
    advance(1.1);
    EXPECT_EQ(scene->getChildByName("desktop_ad"), nullptr);
    EXPECT_TRUE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
}

} // namespace
