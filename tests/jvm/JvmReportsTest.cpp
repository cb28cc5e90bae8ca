// The host's reports, made from Java threads as a phone's host makes them: each is credited exactly once,
// on the main thread at its next frame, also when eight threads report ten thousand times each while the
// main thread runs its frames. The Java host itself: its advertisement reports from a thread of its own,
// a headless purchase is confirmed at once, and its other answers go to the log.
#include "JvmFixture.h"
#include "KobalNatives.h"

#include <functional>
#include <string>

#include <map>
#include <vector>

namespace {

using JvmReportsTest = JvmFixture;

jobjectArray productArray(JNIEnv* env, const std::vector<const char*>& products) {
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(products.size()), stringClass, nullptr);
    for (size_t i = 0; i < products.size(); ++i) {
        jstring s = products[i] ? ke::JniHost::newString(env, products[i]) : nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(stringClass);
    return array;
}

TEST_F(JvmReportsTest, AnAdvertisementAndAPurchaseFromJavaThreadsAreCreditedOnceOnTheMainThread) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int start = record->money;
    callVoid("startReporters", "(II[Ljava/lang/String;)V", 2, 1,
             productArray(env, {nullptr, "com.kobal.slotmachine.iap.30k"}));
    callVoid("joinAll", "()V");
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    EXPECT_FALSE(bridge->isCoinQueueHasEvent())
        << "a report is posted to the main thread, not queued from Java";

    frame();
    ASSERT_EQ(bridge->coinQueue.size(), 2u);
    bridge->releaseCoinQueue();
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_FALSE(bridge->isCoinQueueHasEvent());
    EXPECT_EQ(record->money, start + 500 + 30000);
    EXPECT_EQ(restartRecord()->money, start + 500 + 30000) << "saved";
}

TEST_F(JvmReportsTest, EightJavaThreadsOfTenThousandReportsAreEachCreditedOnce) {
    // Advertisements: a purchase report also books the day's spending in the preference file, which would
    // time the disk rather than the bridge (purchases from Java threads are credited in the test above).
    constexpr int kThreads = 8;
    constexpr int kReports = 10000;
    callVoid("startReporters", "(II[Ljava/lang/String;)V", kThreads, kReports, productArray(env, {nullptr}));
    // The main thread runs its frames while the reports come in.
    int frames = 0;
    while (!callBoolean("reportersDone", "()Z")) {
        frame();
        ++frames;
    }
    frame();
    callVoid("joinAll", "()V");

    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    std::map<std::pair<int, int>, int> byEvent; // (kind, coins) → count
    for (const auto& event : bridge->coinQueue) {
        ++byEvent[{event->kind, event->coins}];
    }
    const std::map<std::pair<int, int>, int> expected = {{{EVENT_AD_SUCCESS, 500}, kThreads * kReports}};
    EXPECT_EQ(byEvent, expected) << "after " << frames << " frames";
    frame();
    EXPECT_EQ(bridge->coinQueue.size(), static_cast<size_t>(kThreads * kReports)) << "nothing arrives late";
    bridge->coinQueue.clear();
}

TEST_F(JvmReportsTest, TheJavaHostReportsItsAdvertisementFromAThreadAndConfirmsAHeadlessPurchase) {
    callVoid("useJvmHost", "()V");
    callVoid("setProperty", "(Ljava/lang/String;Ljava/lang/String;)V", javaString("kobal.adMillis"),
             javaString("10"));
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int start = record->money;
    ThirdPartyManager::showInterstitial();
    ThirdPartyManager::inAppPurchase(IAP_10K);
    callVoid("joinAll", "()V"); // the advertisement's thread has reported
    frame();
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    ASSERT_EQ(bridge->coinQueue.size(), 2u);
    bridge->releaseCoinQueue();
    frame();
    EXPECT_EQ(record->money, start + 500 + 10000);

    ThirdPartyManager::showShare(nullptr);
    ThirdPartyManager::showShare("/tmp/截图/shot.png");
    ThirdPartyManager::showRateGame();
    ThirdPartyManager::contactUs();
    ThirdPartyManager::init();
    for (const char* line :
         {"JvmHost: advertisement for 0.0 s", "JvmHost: advertisement watched",
          "JvmHost: purchase of com.kobal.slotmachine.iap.10k requested",
          "JvmHost: purchase of com.kobal.slotmachine.iap.10k completed",
          "JvmHost: share the game without an image",
          "JvmHost: share the game with the image /tmp/截图/shot.png", "JvmHost: open the rating page",
          "JvmHost: open an e-mail to the makers", "JvmHost: the game has started"}) {
        EXPECT_EQ(logs.countExact(line), 1) << line << "\n" << logs.dump();
    }

    // The language follows the VM's default locale.
    callVoid("setLocale", "(Ljava/lang/String;)V", javaString("zh"));
    EXPECT_TRUE(ThirdPartyManager::isSystemCH());
    callVoid("setLocale", "(Ljava/lang/String;)V", javaString("en"));
    EXPECT_FALSE(ThirdPartyManager::isSystemCH());
}

TEST_F(JvmReportsTest, WithAWindowTheJavaHostAsksTheProgramsDialogAndTakesOnlyTheFirstAnswer) {
    callVoid("useJvmHost", "()V");
    callVoid("setProperty", "(Ljava/lang/String;Ljava/lang/String;)V", javaString("kobal.headless"),
             javaString("false"));
    std::vector<std::string> asked;
    std::vector<std::function<void(bool)>> answers;
    KobalNatives::setPurchaseDialog([&](const std::string& productId, std::function<void(bool)> answer) {
        asked.push_back(productId);
        answers.push_back(std::move(answer));
    });
    ThirdPartyManager::inAppPurchase(IAP_75K);
    ThirdPartyManager::inAppPurchase(IAP_2000K);
    EXPECT_TRUE(asked.empty()) << "the dialog opens on the main thread's next frame";
    frame();
    ASSERT_EQ(asked,
              (std::vector<std::string>{"com.kobal.slotmachine.iap.75k", "com.kobal.slotmachine.iap.2000k"}));
    answers[0](true);
    answers[0](true); // a second click on Buy
    answers[1](false);
    frame();
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    ASSERT_EQ(bridge->coinQueue.size(), 1u);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 75000);
    EXPECT_EQ(logs.count("already answered; this answer is ignored"), 1) << logs.dump();
    EXPECT_EQ(logs.countExact("JvmHost: purchase of com.kobal.slotmachine.iap.2000k cancelled"), 1);
    KobalNatives::setPurchaseDialog(nullptr);
    bridge->coinQueue.clear();
}

} // namespace
