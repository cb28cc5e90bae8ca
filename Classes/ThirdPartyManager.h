// The host bridge: the game's calls into the host application (advertisement, purchase, share, rating,
// e-mail, language and network questions) and the queue that turns the host's reports of watched
// advertisements and completed purchases into coins, paid out on the main thread by the running screen.
#pragma once

#include "GameData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ke {
class Node;
}

enum KIND_EVENT : int32_t {
    EVENT_AD_SUCCESS = 0,  // an advertisement that earns the reward was watched: 500 coins
    EVENT_IAP_SUCCESS = 1, // a purchase completed: the product's coins
    EVENT_ERROR = 2,       // any other kind handed to insertEvent
};

// One queued coin event.
struct event_coin {
    KIND_EVENT kind = EVENT_ERROR;
    int32_t coins = 0;
    std::unique_ptr<std::string> text; // message of an error event; null when there is none
};

class ThirdPartyManager {
public:
    // The host activity class: its static methods are the host operations below, and it declares the
    // native entry points nativeShowAdSucess, nativeIapSuccess and nativeGetLocalizationText.
    static constexpr const char* HOST_ACTIVITY_CLASS = "com/pov/game/KobalActivity";
    // The app's own class, which declares the native entry point changeBg.
    static constexpr const char* HOST_APP_CLASS = "com/pov/game/Brindlebrook";

    // Node tags the queue looks for: the running full-screen screen, and the free-coins gift pop-up on it.
    static constexpr int SCREEN_TAG = 111;
    static constexpr int GIFT_LAYER_TAG = 112;

    // Coins of one watched advertisement.
    static constexpr int32_t AD_REWARD_COINS = 500;
    // Seconds before the next advertisement may be asked for.
    static constexpr int32_t AD_COOL_DOWN_SECONDS = 15;
    // Seconds an advertisement request waits for the host's report before another may be made.
    static constexpr double AD_REQUEST_TIMEOUT = 60.0;

    static ThirdPartyManager* getInstance();

    // Host operations (static methods of HOST_ACTIVITY_CLASS). A method the host does not have is logged
    // and skipped; the two questions then answer false.
    static void init();                           // "initGame" "()V": the game has started
    static bool showInterstitial();               // "showAd" "()V"; false when the host has no such method
    static bool isSystemCH();                     // "isSystemCh" "()Z"
    static void showShare(const char* imagePath); // "showShare" "(Ljava/lang/String;)V", nullptr for no image
    static void showRateGame();                   // "showRateGame" "()V"
    static void inAppPurchase(KIND_IAP kind);     // "showIAp" "(Ljava/lang/String;)V" with the product id
    static void contactUs();                      // "shareByEmail" "()V"
    static bool isNetOk();                        // "isNetOk" "()Z"

    // The coins a purchase of `productId` credits; 0 when it is no product of the store.
    static int32_t coinsForProduct(const char* productId);

    // Advertisement requests. One request at a time: from the call to the host until its report is paid
    // out (or the host could not be asked, or AD_REQUEST_TIMEOUT seconds of the engine's clock pass with
    // no report), the request is pending and no other is made. Main thread only.
    // Asks the host for an advertisement; false (logged) while a request is pending or when the host
    // cannot show one.
    bool requestAdvertisement();
    bool isAdRequestPending();
    // Ends the pending request, if any (its report has been paid).
    void endAdRequest();

    // Coin queue. Main thread only: the native entry points move the host's reports onto the main thread.
    void insertEvent(KIND_EVENT kind, int coins);
    // Queues the purchase event of a product id; an unknown id queues nothing.
    void insertEvent(const char* productId);
    bool isCoinQueueHasEvent() const;
    // Credits every queued event, oldest first, through the running screen's BaseLayer::creditMoney (the
    // wallet is credited and saved also when no screen is running), then empties the queue.
    void releaseCoinQueue();

    std::vector<std::unique_ptr<event_coin>> coinQueue;

private:
    ThirdPartyManager() = default;
    bool adRequestPending_ = false;
    double adRequestedAt_ = 0; // the engine's clock when the pending request was made
    // The running full-screen screen (tag SCREEN_TAG of the running scene), or nullptr.
    static ke::Node* findRunningScreen();
    // Shows the new advertisement counters on an open gift pop-up.
    static void refreshGiftLayer(ke::Node* giftLayer);
};
