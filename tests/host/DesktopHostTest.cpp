// The desktop host: its eight methods behind the game's host operations, the stand-in advertisement on
// the engine's clock, the purchase confirmation seam, the language rule and the network setting.
#include "DesktopHost.h"
#include "HostFixture.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

// These tests drive the game's side, ThirdPartyManager, and check what comes back through its
// return values, its coin queue or the captured log. The desktop pointer configures the installed
// host: language, network answer, advertisement delay and purchase confirmation. Purchase and
// advertisement results are read from the coin queue after one or more calls to frame(). Since
// LC_ALL and LANG belong to the whole process, the fixture saves them before each test and puts
// them back afterwards.
class DesktopHostTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        saveEnv("LC_ALL", savedLcAll_);
        saveEnv("LANG", savedLang_);
        // The base SetUp installs a RecordingHost, so this has to come after it for the desktop
        // host to be the one that answers.
        desktop = DesktopHost::install();
    }
    void TearDown() override {
        restoreEnv("LC_ALL", savedLcAll_);
        restoreEnv("LANG", savedLang_);
        HostFixture::TearDown();
    }
    // The value is copied into a string because a later setenv or unsetenv may invalidate the
    // pointer from getenv. An empty optional records that the variable was unset, which differs
    // from being set to empty text.
    static void saveEnv(const char* name, std::optional<std::string>& out) {
        const char* v = std::getenv(name);
        out = v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A null value removes the variable, so one table can describe both unset and set variables.
    static void setOrUnset(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    DesktopHost* desktop = nullptr;
    std::optional<std::string> savedLcAll_;
    std::optional<std::string> savedLang_;
};

TEST_F(DesktopHostTest, LanguageFollowsTheLocaleUnlessSet) {
    struct Case {
        const char* lcAll;
        const char* lang;
        bool chinese;
    };
    // LC_ALL is looked at before LANG: "C" with a zh_CN LANG is not Chinese, while zh_CN with an
    // en_US LANG is. Every region of zh counts, and the lone "z" checks a value shorter than the
    // two-letter code.
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", true},
        {nullptr, "zh_TW.UTF-8", true},
        {nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, false},
        {"zh_CN.UTF-8", "en_US.UTF-8", true},
        {"C", "zh_CN.UTF-8", false},
        {"", "zh_HK", true},
        {nullptr, "z", false},
    };
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    for (const Case& c : cases) {
        setOrUnset("LC_ALL", c.lcAll);
        setOrUnset("LANG", c.lang);
        EXPECT_EQ(bridge->isSystemCH(), c.chinese)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
    // The locale is set to the opposite of each chosen language, so the right answer can only come
    // from setLanguage. The last call hands the decision back to the locale, where LANG is still
    // zh_CN.
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    desktop->setLanguage("zh");
    EXPECT_TRUE(bridge->isSystemCH());
    setenv("LANG", "zh_CN.UTF-8", 1);
    desktop->setLanguage("en");
    EXPECT_FALSE(bridge->isSystemCH());
    desktop->setLanguage("");
    EXPECT_TRUE(bridge->isSystemCH());
}

TEST_F(DesktopHostTest, NetworkAnswerIsASetting) {
    // The host answers true until told otherwise, and a change applies to the next question
    // without a frame.
    EXPECT_TRUE(ThirdPartyManager::isNetOk());
    desktop->setNetworkAvailable(false);
    EXPECT_FALSE(ThirdPartyManager::isNetOk());
}

TEST_F(DesktopHostTest, TheStandInAdvertisementReportsItsRewardAfterItsDelay) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    float shownFor = 0.f;
    // The delay and the callback are set before the first advertisement, which must use both.
    desktop->setAdvertisementSeconds(2.0f);
    desktop->setAdvertisementShown([&](float seconds) { shownFor = seconds; });
    bridge->showInterstitial();
    bridge->showInterstitial(); // a second one runs on its own timer
    // No frame has run yet, so the callback was called during showInterstitial itself, with the
    // configured delay.
    EXPECT_FLOAT_EQ(shownFor, 2.0f);
    EXPECT_EQ(desktop->pendingAdvertisements(), 2);

    for (int i = 0; i < 110; ++i) { // 1.83 s
        frame();
    }
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
    // Together with the loop above this makes 130 frames, about 2.17 s, which takes both timers
    // past their 2 s.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(desktop->pendingAdvertisements(), 0);
    // The size is asserted, not just expected, because the next lines index the queue.
    ASSERT_EQ(bridge->coinQueue.size(), 2u);
    EXPECT_EQ(bridge->coinQueue[0]->kind, EVENT_AD_SUCCESS);
    EXPECT_EQ(bridge->coinQueue[1]->kind, EVENT_AD_SUCCESS);
    // Each advertisement is reported once.
    for (int i = 0; i < 300; ++i) {
        frame();
    }
    EXPECT_EQ(bridge->coinQueue.size(), 2u);
}

TEST_F(DesktopHostTest, PurchasesAreConfirmedByDefaultAndTheSeamCanCancel) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    bridge->inAppPurchase(IAP_75K);
    // Without a confirmation function the purchase goes through by itself, and its event is in the
    // queue after one frame.
    frame();
    ASSERT_EQ(bridge->coinQueue.size(), 1u);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 75000);
    // Emptying the queue lets the later checks see only the events of the next purchases.
    bridge->coinQueue.clear();

    std::string asked;
    std::function<void(bool)> pending;
    // The answer is stored instead of called, which imitates a dialog that stays open across
    // frames until the test answers it.
    desktop->setPurchaseConfirm([&](const std::string& id, std::function<void(bool)> answer) {
        asked = id;
        pending = std::move(answer);
    });
    bridge->inAppPurchase(IAP_200K);
    EXPECT_EQ(asked, "com.kobal.slotmachine.iap.200k");
    frame();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent()); // the dialog is still open
    pending(false);
    frame();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());

    // The first request was used up by its cancellation; this new one stores a fresh answer in
    // pending, and only that one can confirm it.
    bridge->inAppPurchase(IAP_200K);
    pending(true);
    frame();
    ASSERT_EQ(bridge->coinQueue.size(), 1u);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 200000);
}

// A confirmation that comes twice (a double click on the dialog's button) reports its purchase once, and a
// purchase cancelled first is not bought by a later confirmation of the same request.
TEST_F(DesktopHostTest, OnlyThePurchasesFirstAnswerCounts) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    std::vector<std::function<void(bool)>> answers;
    desktop->setPurchaseConfirm(
        [&](const std::string&, std::function<void(bool)> answer) { answers.push_back(std::move(answer)); });
    // Both requests are open at once, so each answer must remember for itself whether it has been
    // used.
    bridge->inAppPurchase(IAP_30K);
    bridge->inAppPurchase(IAP_10K);
    ASSERT_EQ(answers.size(), 2u);
    // Of four answers only the first for each request counts: the 30K purchase is confirmed and
    // the 10K one cancelled. The second and fourth calls are each logged as already answered,
    // hence one event and two log lines.
    answers[0](true);
    answers[0](true);
    answers[1](false);
    answers[1](true);
    frame();
    ASSERT_EQ(bridge->coinQueue.size(), 1u);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 30000);
    EXPECT_EQ(logs.count("already answered"), 2) << logs.dump();
}

TEST_F(DesktopHostTest, ShareRateAndMailAreLogged) {
    ThirdPartyManager::init();
    ThirdPartyManager::showShare("/tmp/SlotsMachineScreenCaptrue.png");
    // A null path is a valid request and shares without an image.
    ThirdPartyManager::showShare(nullptr);
    ThirdPartyManager::showRateGame();
    ThirdPartyManager::contactUs();
    EXPECT_TRUE(logs.contains("DesktopHost: the game has started")) << logs.dump();
    EXPECT_TRUE(logs.contains("share the game with the image /tmp/SlotsMachineScreenCaptrue.png"))
        << logs.dump();
    EXPECT_TRUE(logs.contains("share the game without an image")) << logs.dump();
    EXPECT_TRUE(logs.contains("open the rating page")) << logs.dump();
    EXPECT_TRUE(logs.contains("open an e-mail")) << logs.dump();
    // A failed host look-up logs "not found", so a count of zero shows that each call above
    // reached an installed method.
    EXPECT_EQ(logs.count("not found"), 0) << logs.dump();
}

} // namespace
