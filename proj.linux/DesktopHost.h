// The desktop stand-in for the host application: the eight static methods of the host activity class,
// installed into the engine's host registry.
//
//   initGame      logged
//   showAd        a stand-in advertisement: after a short delay on the engine's clock it reports the
//                 reward through nativeShowAdSucess
//   isSystemCh    the locale (LC_ALL, else LANG) starts with "zh", unless a language was set (--lang)
//   showShare     logs what would be shared and the image path
//   showRateGame  logged
//   showIAp       asks the purchase confirmation (a dialog in the window build; confirmed at once when none
//                 is set) and reports a confirmed purchase through nativeIapSuccess
//   shareByEmail  logged
//   isNetOk       a setting (reachable by default)
#pragma once

#include "platform/Host.h"

#include <functional>
#include <optional>
#include <string>

class DesktopHost {
public:
    // Answers a purchase request: call `answer(true)` to buy, `answer(false)` to cancel; now or later,
    // on the main thread. Only the first answer counts: a purchase is reported at most once.
    using PurchaseConfirm =
        std::function<void(const std::string& productId, std::function<void(bool)> answer)>;
    // Told when a stand-in advertisement starts (the window build shows it) with its length in seconds.
    using AdvertisementShown = std::function<void(float seconds)>;

    // Creates the host, installs its methods and makes it the engine's host. Returns it; it lives until
    // another host is installed.
    static DesktopHost* install();
    static DesktopHost* getInstance(); // the installed one, or nullptr
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // "zh..." or "en..."; empty goes back to the locale.
    void setLanguage(const std::string& language);
    bool isSystemChinese() const;
    // The locale rule alone: LC_ALL, else LANG, starts with "zh".
    static bool localeIsChinese();

    void setNetworkAvailable(bool available) { networkAvailable_ = available; }
    bool isNetworkAvailable() const { return networkAvailable_; }

    void setAdvertisementSeconds(float seconds) { adSeconds_ = seconds; }
    float getAdvertisementSeconds() const { return adSeconds_; }
    void setAdvertisementShown(AdvertisementShown callback) { adShown_ = std::move(callback); }

    // nullptr confirms every purchase at once (headless runs).
    void setPurchaseConfirm(PurchaseConfirm confirm) { purchaseConfirm_ = std::move(confirm); }

    // Number of stand-in advertisements still running.
    int pendingAdvertisements() const { return pendingAds_; }

private:
    DesktopHost() = default;
    void installMethods(ke::HostRegistry& registry);
    void showAd();
    void showIAp(const char* productId);

    ke::HostRegistry* registry_ = nullptr;
    std::optional<bool> languageChinese_;
    bool networkAvailable_ = true;
    float adSeconds_ = 2.0f;
    AdvertisementShown adShown_;
    PurchaseConfirm purchaseConfirm_;
    int pendingAds_ = 0;
    unsigned int adCounter_ = 0;
};
