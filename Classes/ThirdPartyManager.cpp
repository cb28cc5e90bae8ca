/*
 * Passes the game's requests to the host application through static Java calls, and turns the
 * host's reports of watched advertisements and finished purchases into coins. Control runs in two
 * directions: the outgoing calls return at once, while the results come back later as queued
 * events. insertEvent fills the queue and releaseCoinQueue pays it out on the running screen. An
 * advertisement request links the two sides: requestAdvertisement marks it pending, and paying the
 * reward, or the timeout, ends it.
 */
#include "ThirdPartyManager.h"

#include "AndroidFunctionHelper.h"
#include "BaseLayer.h"
#include "GiftLayer.h"
#include "Kobal_Sqlite.h"
#include "SoundManager.h"
#include "SpendingLimit.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <cstring>

// Built on the first call and never deleted, so the instance outlives every static object that is
// destroyed at exit.
ThirdPartyManager* ThirdPartyManager::getInstance() {
    static ThirdPartyManager* instance = new ThirdPartyManager();
    return instance;
}

// --- host operations ------------------------------------------------------------------------------------

void ThirdPartyManager::init() {
    // The last string is a JNI method descriptor. Name and descriptor must both match the Java
    // method exactly; a mismatch shows up at run time, not when compiling.
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(HOST_ACTIVITY_CLASS, "initGame", "()V");
}

bool ThirdPartyManager::showInterstitial() {
    return AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(HOST_ACTIVITY_CLASS, "showAd",
                                                                             "()V");
}

bool ThirdPartyManager::isSystemCH() {
    return AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunctionWithBoolReturn(
        HOST_ACTIVITY_CLASS, "isSystemCh", "()Z");
}

void ThirdPartyManager::showShare(const char* imagePath) {
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(HOST_ACTIVITY_CLASS, "showShare",
                                                                      "(Ljava/lang/String;)V", imagePath);
}

void ThirdPartyManager::showRateGame() {
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(HOST_ACTIVITY_CLASS, "showRateGame",
                                                                      "()V");
}

void ThirdPartyManager::inAppPurchase(KIND_IAP kind) {
    // The kind indexes iap_id_list below, so a value outside the enum's range must stop here,
    // before the array is read.
    if (kind < IAP_2000K || kind > IAP_10K) {
        ke::log("inAppPurchase: no product of kind %d", static_cast<int>(kind));
        return;
    }
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(
        HOST_ACTIVITY_CLASS, "showIAp", "(Ljava/lang/String;)V", iap_id_list[kind].productId);
}

void ThirdPartyManager::contactUs() {
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(HOST_ACTIVITY_CLASS, "shareByEmail",
                                                                      "()V");
}

bool ThirdPartyManager::isNetOk() {
    return AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunctionWithBoolReturn(
        HOST_ACTIVITY_CLASS, "isNetOk", "()Z");
}

// --- advertisement requests -----------------------------------------------------------------------------

bool ThirdPartyManager::isAdRequestPending() {
    // The timeout has no timer of its own; it is applied when somebody asks. For a request made at
    // 100.0 s, asking at 159.9 s still answers true, while asking at 160.0 s clears the flag and
    // answers false.
    if (!adRequestPending_) {
        return false;
    }
    const double waited = ke::Director::getInstance()->getTotalTime() - adRequestedAt_;
    // A clock that went back (the engine was reset) ends the request too.
    if (waited >= AD_REQUEST_TIMEOUT || waited < 0) {
        ke::log("advertisement: no report from the host %.0f s after the request; a new one may be made",
                AD_REQUEST_TIMEOUT);
        adRequestPending_ = false;
    }
    return adRequestPending_;
}

bool ThirdPartyManager::requestAdvertisement() {
    if (isAdRequestPending()) {
        ke::log("advertisement: a request is waiting for the host's report; no other is made");
        return false;
    }
    if (!showInterstitial()) {
        ke::log("advertisement: the host cannot show one");
        return false;
    }
    // Marked only after the host call succeeded, so a failed call leaves nothing pending and the
    // player can try again at once.
    adRequestPending_ = true;
    adRequestedAt_ = ke::Director::getInstance()->getTotalTime();
    return true;
}

void ThirdPartyManager::endAdRequest() {
    adRequestPending_ = false;
}

// --- coin queue -----------------------------------------------------------------------------------------

int32_t ThirdPartyManager::coinsForProduct(const char* productId) {
    if (!productId) {
        return 0;
    }
    // The position found in iap_id_list is used to read iap_panel_list, so both lists must keep
    // the same order, and the bound of 6 must follow their length.
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(productId, iap_id_list[i].productId) == 0) {
            const data_iap_panel& panel = iap_panel_list[i];
            // The bonus is a fraction of the base coins, and the cast drops what is left after the
            // point: 1001 coins at a rate of 0.5 give 1501.5, credited as 1501.
            float coins = static_cast<float>(panel.coin) + static_cast<float>(panel.coin) * panel.giveRate;
            return static_cast<int32_t>(coins);
        }
    }
    return 0;
}

void ThirdPartyManager::insertEvent(KIND_EVENT kind, int coins) {
    ke::log("insertToCoinQueue");
    auto event = std::make_unique<event_coin>();
    switch (kind) {
    case EVENT_AD_SUCCESS:
        event->kind = EVENT_AD_SUCCESS;
        // The caller's coin count is ignored here; an advertisement pays the fixed reward.
        event->coins = AD_REWARD_COINS;
        break;
    case EVENT_IAP_SUCCESS:
        event->kind = EVENT_IAP_SUCCESS;
        event->coins = coins;
        break;
    default:
        event->kind = EVENT_ERROR;
        event->coins = 0;
        break;
    }
    coinQueue.push_back(std::move(event));
}

void ThirdPartyManager::insertEvent(const char* productId) {
    int32_t coins = coinsForProduct(productId);
    // An unknown or null product id yields 0 and stops here, so it neither counts as spending nor
    // reaches the queue.
    if (coins > 0) {
        SpendingLimit::recordPurchase(productId); // the day's spending counts what the host confirmed
        insertEvent(EVENT_IAP_SUCCESS, coins);
    }
}

bool ThirdPartyManager::isCoinQueueHasEvent() const {
    return !coinQueue.empty();
}

void ThirdPartyManager::releaseCoinQueue() {
    if (coinQueue.empty()) {
        return;
    }
    // Take the events out first: whatever is queued while paying out waits for the next frame.
    std::vector<std::unique_ptr<event_coin>> events;
    // Walking a local vector also keeps the loop valid: a push_back into the vector being walked
    // could reallocate it.
    events.swap(coinQueue);
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    for (const auto& event : events) {
        switch (event->kind) {
        case EVENT_AD_SUCCESS: {
            // A reward reported with no advertisement left (a stray report) still pays, but the count of
            // advertisements left never goes below 0.
            if (record->remainAdTouchTime > 0) {
                record->remainAdTouchTime -= 1;
            }
            // Set, not added: two rewards paid in one pass leave a wait of 15 s, not 30.
            record->canTouchAdRemainTime = AD_COOL_DOWN_SECONDS;
            endAdRequest(); // paid: the next request may be made once the wait is over
            ke::Node* screen = findRunningScreen();
            BaseLayer::creditMoney(dynamic_cast<BaseLayer*>(screen), event->coins);
            if (screen) {
                // Looked up after the counters have changed, so that an open pop-up is redrawn
                // with the new values.
                ke::Node* gift = screen->getChildByTag(GIFT_LAYER_TAG);
                if (gift) {
                    refreshGiftLayer(gift);
                }
            }
            break;
        }
        case EVENT_IAP_SUCCESS:
            // Bought: kept until it is stored, however long the save fails (Kobal_Sqlite::notePurchase).
            record->notePurchase(event->coins);
            // The cast yields null when no screen runs or when it is no BaseLayer; the coins are
            // credited in either case.
            BaseLayer::creditMoney(dynamic_cast<BaseLayer*>(findRunningScreen()), event->coins);
            SoundManager::playEffect(EFFECT_COINS_PURCHASE, false);
            break;
        case EVENT_ERROR:
            ke::log("EVENT_ERROR   %s", event->text ? event->text->c_str() : "");
            break;
        default:
            break;
        }
    }
}

ke::Node* ThirdPartyManager::findRunningScreen() {
    ke::Node* scene = ke::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(SCREEN_TAG) : nullptr;
}

// The free-coins gift pop-up shows the new counters and locks its button for the cool-down.
void ThirdPartyManager::refreshGiftLayer(ke::Node* giftLayer) {
    // The tag alone does not prove the type, so a node of another class carrying it is left
    // untouched.
    if (auto* gift = dynamic_cast<GiftLayer*>(giftLayer)) {
        gift->initGiftData();
    }
}
