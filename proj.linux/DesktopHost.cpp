/*
 * Answers the engine's calls to the host activity on the desktop. install builds a DesktopHost,
 * gives it to a registry that owns it and makes that registry the engine's environment. The
 * installed methods log, read a setting or run showAd and showIAp, which report back through the
 * native entry points with the registry's environment pointer. The host lives and dies with its
 * registry; installedHost only points at it.
 */
#include "DesktopHost.h"

#include "NativeEntryPoints.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <cstdlib>
#include <memory>

namespace {

DesktopHost* installedHost = nullptr;

// The registry that owns the desktop host: installed as the engine's host environment.
class DesktopHostRegistry : public ke::HostRegistry {
public:
    explicit DesktopHostRegistry(std::unique_ptr<DesktopHost> host) : host_(std::move(host)) {}
    ~DesktopHostRegistry() override {
        // Clears the pointer only while it still names this registry's host, so a registry
        // destroyed after a newer install leaves the newer pointer alone.
        if (installedHost == host_.get()) {
            installedHost = nullptr;
        }
    }
    DesktopHostRegistry(const DesktopHostRegistry&) = delete;
    DesktopHostRegistry& operator=(const DesktopHostRegistry&) = delete;

private:
    std::unique_ptr<DesktopHost> host_;
};

// The tests stop at the first mismatch, so a null, empty or one-letter value is not read past its
// end. "zh_CN.UTF-8" and "ZH" match, "en_US" does not.
bool startsWithZh(const char* value) {
    return value && (value[0] == 'z' || value[0] == 'Z') && (value[1] == 'h' || value[1] == 'H');
}

} // namespace

DesktopHost* DesktopHost::install() {
    std::unique_ptr<DesktopHost> host(new DesktopHost());
    // Taken before the move below, which leaves host empty.
    DesktopHost* raw = host.get();
    auto registry = std::make_unique<DesktopHostRegistry>(std::move(host));
    raw->registry_ = registry.get();
    raw->installMethods(*registry);
    ke::Host::setEnvironment(std::move(registry));
    // Stored after setEnvironment: if the previous registry is destroyed in that call, its
    // destructor clears the old pointer first and cannot touch this one.
    installedHost = raw;
    return raw;
}

DesktopHost* DesktopHost::getInstance() {
    return installedHost;
}

DesktopHost::~DesktopHost() {
    // Stand-in advertisements still running must not call into a host that is gone.
    if (pendingAds_ > 0) {
        // Each advertisement timer was scheduled with this as its target, so one call drops them
        // all whatever their keys.
        ke::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    }
}

void DesktopHost::setLanguage(const std::string& language) {
    if (language.empty()) {
        // Unset is not the same as false: unset lets the locale decide, while "en" stores false
        // and overrides a Chinese locale.
        languageChinese_.reset();
    } else {
        languageChinese_ = startsWithZh(language.c_str());
    }
}

bool DesktopHost::localeIsChinese() {
    const char* all = std::getenv("LC_ALL");
    // An LC_ALL that is set but empty counts as unset. A non-empty one decides alone: with
    // LC_ALL=C and LANG=zh_CN the answer is false.
    if (all && *all) {
        return startsWithZh(all);
    }
    return startsWithZh(std::getenv("LANG"));
}

bool DesktopHost::isSystemChinese() const {
    return languageChinese_ ? *languageChinese_ : localeIsChinese();
}

void DesktopHost::installMethods(ke::HostRegistry& registry) {
    // Signatures are in JNI notation: "()Z" takes nothing and returns a boolean,
    // "(Ljava/lang/String;)V" takes one string and returns nothing. Only the methods with the
    // string signature read args[0].
    const std::string activity = ThirdPartyManager::HOST_ACTIVITY_CLASS;
    registry.installStaticMethod(activity, "initGame", "()V",
                                 [](const ke::HostArgs&) { ke::log("DesktopHost: the game has started"); });
    registry.installStaticMethod(activity, "showAd", "()V", [this](const ke::HostArgs&) { showAd(); });
    registry.installStaticBooleanMethod(activity, "isSystemCh", "()Z",
                                        [this](const ke::HostArgs&) { return isSystemChinese(); });
    registry.installStaticMethod(activity, "showShare", "(Ljava/lang/String;)V",
                                 [](const ke::HostArgs& args) {
                                     const char* image = args[0].stringValue();
                                     if (image) {
                                         ke::log("DesktopHost: share the game with the image %s", image);
                                     } else {
                                         ke::log("DesktopHost: share the game without an image");
                                     }
                                 });
    registry.installStaticMethod(activity, "showRateGame", "()V",
                                 [](const ke::HostArgs&) { ke::log("DesktopHost: open the rating page"); });
    registry.installStaticMethod(activity, "showIAp", "(Ljava/lang/String;)V",
                                 [this](const ke::HostArgs& args) { showIAp(args[0].stringValue()); });
    registry.installStaticMethod(activity, "shareByEmail", "()V", [](const ke::HostArgs&) {
        ke::log("DesktopHost: open an e-mail to the makers");
    });
    registry.installStaticBooleanMethod(activity, "isNetOk", "()Z",
                                        [this](const ke::HostArgs&) { return networkAvailable_; });
}

void DesktopHost::showAd() {
    // A negative length becomes 0, and so does NaN, for which the comparison is false.
    float seconds = adSeconds_ > 0.f ? adSeconds_ : 0.f;
    ke::log("DesktopHost: advertisement for %.1f s", static_cast<double>(seconds));
    if (adShown_) {
        adShown_(seconds);
    }
    ++pendingAds_;
    // One-shot timer on the engine's clock; each advertisement has its own key.
    std::string key = "desktop_host_ad_" + std::to_string(++adCounter_);
    ke::HostRegistry* registry = registry_;
    ke::Director::getInstance()->getScheduler()->schedule(
        [this, registry](float) {
            // Lowered before the reward is reported, so pendingAdvertisements no longer counts
            // this one while the game handles it.
            --pendingAds_;
            ke::log("DesktopHost: advertisement watched");
            nativeShowAdSucess(registry->envPointer(), nullptr);
        },
        this, seconds, 0, 0.f, false, key);
}

void DesktopHost::showIAp(const char* productId) {
    if (!productId) {
        ke::log("DesktopHost: purchase without a product id ignored");
        return;
    }
    // Copied because the confirmation may answer long after this call has returned.
    std::string id = productId;
    ke::log("DesktopHost: purchase of %s requested", id.c_str());
    ke::HostRegistry* registry = registry_;
    // One answer per purchase: a confirmation given twice (a double click, a dialog that answers again)
    // still reports the purchase once, and nothing after a cancel.
    auto answered = std::make_shared<bool>(false);
    // Copies of this function share one flag through the pointer, so an answer through any copy
    // closes them all. The flag is set before the purchase is reported, so an answer given again
    // from inside nativeIapSuccess is ignored too.
    auto answer = [registry, id, answered](bool confirmed) {
        if (*answered) {
            ke::log("DesktopHost: purchase of %s already answered; this answer is ignored", id.c_str());
            return;
        }
        *answered = true;
        if (!confirmed) {
            ke::log("DesktopHost: purchase of %s cancelled", id.c_str());
            return;
        }
        ke::log("DesktopHost: purchase of %s completed", id.c_str());
        ke::HostEnvPtr env = registry->envPointer();
        ke::HostString str = registry->newStringUTF(env, id.c_str());
        nativeIapSuccess(env, nullptr, str);
        registry->deleteLocalRef(env, str);
    };
    if (purchaseConfirm_) {
        purchaseConfirm_(id, answer);
    } else {
        // Takes the same path as a confirmed dialog, so the purchase is reported before showIAp
        // returns.
        answer(true);
    }
}
