// The host bridge: host operations with their names, signatures and arguments, and the coin queue.
#include "HostFixture.h"
#include "SoundManager.h"
#include "scene/Scene.h"

#include <climits>
#include <cstring>

namespace {

using HostBridgeTest = HostFixture;

// The recorded calls are compared by position, so the expected table has to follow the order of
// the bridge calls above it. A new call in the middle shifts the argument checks at the end too.
TEST_F(HostBridgeTest, HostOperationsCallTheActivityMethodsWithTheirSignaturesAndArguments) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    // The two answers are set to differ, so a bridge that returned one fixed value for both
    // questions would fail.
    host->systemChinese = true;
    host->netOk = false;
    bridge->init();
    bridge->showInterstitial();
    EXPECT_TRUE(bridge->isSystemCH());
    // A null path is still passed on: the host gets the call with a null string, which the
    // argument check for call 3 confirms.
    bridge->showShare(nullptr);
    bridge->showShare("/data/SlotsMachineScreenCaptrue.png");
    bridge->showRateGame();
    bridge->inAppPurchase(IAP_30K);
    bridge->inAppPurchase(IAP_2000K);
    bridge->contactUs();
    EXPECT_FALSE(bridge->isNetOk());

    // JNI finds a method by name and descriptor together. "()V" takes and returns nothing, "()Z"
    // returns a boolean and "(Ljava/lang/String;)V" takes one string, so a changed parameter on
    // either side breaks the lookup even if the name stays.
    struct Expected {
        const char* method;
        const char* signature;
    };
    const Expected expected[] = {
        {"initGame", "()V"},
        {"showAd", "()V"},
        {"isSystemCh", "()Z"},
        {"showShare", "(Ljava/lang/String;)V"},
        {"showShare", "(Ljava/lang/String;)V"},
        {"showRateGame", "()V"},
        {"showIAp", "(Ljava/lang/String;)V"},
        {"showIAp", "(Ljava/lang/String;)V"},
        {"shareByEmail", "()V"},
        {"isNetOk", "()Z"},
    };
    const auto& calls = host->calls();
    // Has to stop the test on a mismatch, since the loop indexes the table with the positions of
    // the calls.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].classPath, ThirdPartyManager::HOST_ACTIVITY_CLASS);
        EXPECT_EQ(calls[i].method, expected[i].method) << i;
        EXPECT_EQ(calls[i].signature, expected[i].signature) << i;
    }
    // Positions in the call list: 3 is the null share, 4 the share with a path, 6 and 7 the two
    // purchases. The purchases show that the bridge turns the offer constants into product id
    // strings before it calls the host.
    EXPECT_TRUE(calls[3].args.at(0).isNull());
    EXPECT_STREQ(calls[4].args.at(0).stringValue(), "/data/SlotsMachineScreenCaptrue.png");
    EXPECT_STREQ(calls[6].args.at(0).stringValue(), "com.kobal.slotmachine.iap.30k");
    EXPECT_STREQ(calls[7].args.at(0).stringValue(), "com.kobal.slotmachine.iap.2000k");
    EXPECT_TRUE(calls[0].args.empty());
}

TEST_F(HostBridgeTest, AHostWithoutTheMethodsIsLoggedAndTheQuestionsAnswerFalse) {
    // From here on the host knows none of the activity's methods, so the calls below go through
    // the failed lookup.
    RecordingHost::installEmpty();
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    bridge->init();
    bridge->showShare("x.png");
    bridge->inAppPurchase(IAP_10K);
    // With no method to ask, both questions fall back to false and the caller gets no sign of
    // failure but the log line, which names the method and its signature.
    EXPECT_FALSE(bridge->isSystemCH());
    EXPECT_FALSE(bridge->isNetOk());
    EXPECT_TRUE(logs.contains("initGame()V not found")) << logs.dump();
    EXPECT_TRUE(logs.contains("showIAp(Ljava/lang/String;)V not found")) << logs.dump();
    EXPECT_TRUE(logs.contains("isNetOk()Z not found")) << logs.dump();
}

// Covers how the kind decides the coins: a purchase keeps the number it is given, an advertisement
// has its own fixed reward, and a value outside the known kinds becomes an error event worth 0,
// whatever number came with it.
TEST_F(HostBridgeTest, InsertEventMakesTheEventOfItsKind) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
    bridge->insertEvent(EVENT_AD_SUCCESS, 7);
    bridge->insertEvent(EVENT_IAP_SUCCESS, 1234);
    // The 55 must not survive: an event of unknown kind is still queued, but without coins and
    // without text.
    bridge->insertEvent(static_cast<KIND_EVENT>(9), 55);
    ASSERT_EQ(bridge->coinQueue.size(), 3u);
    EXPECT_TRUE(bridge->isCoinQueueHasEvent());
    EXPECT_EQ(bridge->coinQueue[0]->kind, EVENT_AD_SUCCESS);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 500); // the reward, never the argument
    EXPECT_EQ(bridge->coinQueue[1]->kind, EVENT_IAP_SUCCESS);
    EXPECT_EQ(bridge->coinQueue[1]->coins, 1234);
    EXPECT_EQ(bridge->coinQueue[2]->kind, EVENT_ERROR);
    EXPECT_EQ(bridge->coinQueue[2]->coins, 0);
    EXPECT_EQ(bridge->coinQueue[2]->text, nullptr);
    // The error event is logged on insertion like the other two.
    EXPECT_EQ(logs.countExact("insertToCoinQueue"), 3);
}

TEST_F(HostBridgeTest, ProductIdsCreditTheirOffersAndUnknownIdsNothing) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    // In the order of iap_id_list, which runs from the largest offer to the smallest. Reordering
    // that list or adding an offer means changing this table too.
    const int expected[6] = {2000000, 750000, 200000, 75000, 30000, 10000};
    for (int i = 0; i < 6; ++i) {
        bridge->insertEvent(iap_id_list[i].productId);
    }
    ASSERT_EQ(bridge->coinQueue.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bridge->coinQueue[i]->kind, EVENT_IAP_SUCCESS);
        EXPECT_EQ(bridge->coinQueue[i]->coins, expected[i]) << iap_id_list[i].productId;
    }
    // Emptied directly and not released, so nothing is paid out. The log is cleared as well,
    // because the six valid ids have already left insertion lines in it.
    bridge->coinQueue.clear();
    logs.clear();
    // Near misses: a capital K, a trailing blank, a prefix without the offer, an empty id and a
    // null pointer. The id has to match as a whole and in the same case, or no event is made at
    // all, not even an error event.
    const char* unknown[] = {"", "com.kobal.slotmachine.iap.30K", "com.kobal.slotmachine.iap.30k ",
                             "com.kobal.slotmachine.iap", nullptr};
    for (const char* id : unknown) {
        bridge->insertEvent(id);
    }
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
    EXPECT_EQ(logs.count("insertToCoinQueue"), 0);
}

TEST_F(HostBridgeTest, TwoPurchasesArePaidInOrderSavedAndEachPlaysThePurchaseSound) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int start = record->money;
    bridge->insertEvent("com.kobal.slotmachine.iap.30k");
    bridge->insertEvent("com.kobal.slotmachine.iap.10k");
    // One release pays the whole queue: 30000 + 10000 = 40000.
    bridge->releaseCoinQueue();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
    EXPECT_EQ(record->money, start + 40000);
    EXPECT_EQ(audio->count("playEffect", "sound/coins_purchase.mp3"), 2);
    // The test never saves by itself, so finding the sum in the restarted record shows that the
    // release has stored it.
    EXPECT_EQ(restartRecord()->money, start + 40000);
}

TEST_F(HostBridgeTest, AnAdvertisementRewardPaysAndRestartsTheCoolDown) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The leftover cool-down of 3 is there to tell a restart from an addition: the result has to
    // be 15, not 18.
    record->remainAdTouchTime = 5;
    record->canTouchAdRemainTime = 3;
    const int start = record->money;
    // The 0 is ignored, and the reward of 500 is paid all the same.
    bridge->insertEvent(EVENT_AD_SUCCESS, 0);
    bridge->releaseCoinQueue();
    EXPECT_EQ(record->money, start + 500);
    EXPECT_EQ(record->remainAdTouchTime, 4);
    EXPECT_EQ(record->canTouchAdRemainTime, 15);
    EXPECT_EQ(audio->count("playEffect"), 0); // advertisements pay silently

    // Read through the pointer that restartRecord returns, not through the earlier one. All three
    // values changed by the reward have to be saved together.
    Kobal_Sqlite* saved = restartRecord();
    EXPECT_EQ(saved->money, start + 500);
    EXPECT_EQ(saved->remainAdTouchTime, 4);
    EXPECT_EQ(saved->canTouchAdRemainTime, 15);
}

TEST_F(HostBridgeTest, AStrayRewardWithNoAdvertisementLeftPaysButKeepsTheCountAtZero) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // Starts at the lower limit: a plain decrement would leave -1. The reward is still paid and
    // the cool-down still restarts.
    record->remainAdTouchTime = 0;
    record->canTouchAdRemainTime = 0;
    const int start = record->money;
    bridge->insertEvent(EVENT_AD_SUCCESS, 0);
    bridge->releaseCoinQueue();
    EXPECT_EQ(record->money, start + 500);
    EXPECT_EQ(record->remainAdTouchTime, 0);
    EXPECT_EQ(record->canTouchAdRemainTime, 15);
}

TEST_F(HostBridgeTest, ErrorEventsAreLoggedAndPayNothing) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int start = record->money;
    // An invalid kind is the way to get an error event into the queue. The 100 coins given with it
    // must not reach the wallet.
    bridge->insertEvent(static_cast<KIND_EVENT>(-1), 100);
    bridge->releaseCoinQueue();
    EXPECT_EQ(record->money, start);
    // The trailing blanks are part of the message that is counted, so trimming the log text would
    // fail the check.
    EXPECT_EQ(logs.countExact("EVENT_ERROR   "), 1) << logs.dump();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
}

TEST_F(HostBridgeTest, AFullWalletIsCappedInsteadOfWrappingRound) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // Leaves room for 100 coins. The purchase of 2000000 would overflow the int, so the credit is
    // cut at INT_MAX; the advertisement then finds the wallet full and is cut too, which explains
    // the two log lines below.
    record->money = INT_MAX - 100;
    bridge->insertEvent("com.kobal.slotmachine.iap.2000k");
    bridge->insertEvent(EVENT_AD_SUCCESS, 0);
    bridge->releaseCoinQueue();
    EXPECT_EQ(record->money, INT_MAX);
    EXPECT_EQ(logs.count("wallet is full, credit capped"), 2) << logs.dump();
    EXPECT_EQ(restartRecord()->money, INT_MAX);
}

// Runs the release in three situations: without a scene, with a scene that lacks the tagged
// screen, and with a screen that holds the gift pop-up. Only the credit is checked, which must not
// depend on what is on show.
TEST_F(HostBridgeTest, PaysWithOrWithoutARunningScreen) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int start = record->money;

    // No scene at all (the loading phase before the first scene runs).
    bridge->insertEvent(EVENT_AD_SUCCESS, 0);
    bridge->releaseCoinQueue();

    // A scene without a screen, then a scene whose screen has the gift pop-up open.
    ke::Scene* scene = ke::Scene::create();
    ke::Director::getInstance()->runWithScene(scene);
    bridge->insertEvent("com.kobal.slotmachine.iap.10k");
    bridge->releaseCoinQueue();

    ke::Node* screen = ke::Node::create();
    // The nodes carry the bridge's own tag constants, with the pop-up as a child of the screen and
    // the screen as a child of the scene.
    screen->setTag(ThirdPartyManager::SCREEN_TAG);
    scene->addChild(screen);
    ke::Node* gift = ke::Node::create();
    gift->setTag(ThirdPartyManager::GIFT_LAYER_TAG);
    screen->addChild(gift);
    bridge->insertEvent(EVENT_AD_SUCCESS, 0);
    bridge->insertEvent("com.kobal.slotmachine.iap.10k");
    bridge->releaseCoinQueue();

    EXPECT_EQ(record->money, start + 500 + 10000 + 500 + 10000);
    // 500 + 10000 + 500 + 10000 = 21000, so the payments made without a screen are saved as well.
    EXPECT_EQ(restartRecord()->money, start + 21000);
}

} // namespace
