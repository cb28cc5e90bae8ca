// The game's calls into a Java host: each reaches its static method of KobalActivity with its arguments
// (the product ids, a screenshot path in Chinese with an emoji, a null path as Java null); a method the class
// lacks, a wrong signature and an exception thrown in Java are logged and play goes on.
#include "AndroidFunctionHelper.h"
#include "JvmFixture.h"
#include "LocalizationReader.h"

#include <string>
#include <thread>

namespace {

using JvmHostCallsTest = JvmFixture;

// The recorder notes each call as one line and the whole text is compared at the end, so a
// missing, extra or reordered call fails the test.
TEST_F(JvmHostCallsTest, EveryHostCallReachesItsJavaMethodWithItsArguments) {
    setRecordingFlag("chinese", true);
    // The flag is false here and turned true further down, so the two isNetOk answers show that
    // Java is asked anew each time.
    setRecordingFlag("network", false);
    ThirdPartyManager::init();
    ThirdPartyManager::showInterstitial();
    EXPECT_TRUE(ThirdPartyManager::isSystemCH());
    ThirdPartyManager::showShare(nullptr);
    ThirdPartyManager::showShare("/tmp/截图 😀/SlotsMachineScreenCaptrue.png");
    ThirdPartyManager::showRateGame();
    for (const data_iap_id& product : iap_id_list) {
        ThirdPartyManager::inAppPurchase(product.kind);
    }
    ThirdPartyManager::contactUs();
    EXPECT_FALSE(ThirdPartyManager::isNetOk());
    setRecordingFlag("network", true);
    EXPECT_TRUE(ThirdPartyManager::isNetOk());

    // The record puts a string in quotes, with characters outside ASCII as code points, and writes
    // null bare. The emoji appears as the one code point 1F600, not as the two UTF-16 units Java
    // stores.
    std::string expected = "initGame()\nshowAd()\nisSystemCh()\nshowShare(null)\n"
                           "showShare(\"/tmp/\\u{622A}\\u{56FE} \\u{1F600}/SlotsMachineScreenCaptrue.png\")\n"
                           "showRateGame()\n";
    for (const data_iap_id& product : iap_id_list) {
        expected += std::string("showIAp(\"") + product.productId + "\")\n";
    }
    expected += "shareByEmail()\nisNetOk()\nisNetOk()";
    EXPECT_EQ(takeCalls(), expected);
    EXPECT_FALSE(logs.contains(" not found") || logs.contains(" threw ")) << logs.dump();
}

TEST_F(JvmHostCallsTest, MissingMethodsWrongSignaturesAndJavaExceptionsAreLoggedAndPlayGoesOn) {
    AndroidFunctionHelper* helper = AndroidFunctionHelper::sharedAndroidFunctionHelper();
    const char* activity = ThirdPartyManager::HOST_ACTIVITY_CLASS;
    struct Case {
        const char* className;
        const char* method;
        const char* signature;
        const char* logged;
    };
    // JNI looks a method up by name and signature together: showAd(I)V is not found although
    // showAd()V exists.
    const Case cases[] = {
        {activity, "showVideo", "()V", "com/pov/game/KobalActivity.showVideo()V not found"},
        {activity, "showAd", "(I)V", "com/pov/game/KobalActivity.showAd(I)V not found"},
        {activity, "showIAp", "()V", "com/pov/game/KobalActivity.showIAp()V not found"},
        {"com/pov/game/NoSuchActivity", "showAd", "()V", "com/pov/game/NoSuchActivity.showAd()V not found"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a line logged by an earlier one cannot satisfy the check.
        logs.clear();
        helper->useFunction(c.className, c.method, c.signature, 5);
        helper->useFunction(c.className, c.method, c.signature);
        EXPECT_FALSE(helper->useFunctionWithBoolReturn(c.className, c.method, c.signature));
        EXPECT_TRUE(logs.contains(c.logged)) << c.method << "\n" << logs.dump();
        EXPECT_FALSE(env->ExceptionCheck()) << "the VM's exception is cleared";
    }
    // A boolean question asked of a method with another return type is not answered either.
    EXPECT_FALSE(helper->useFunctionWithBoolReturn(activity, "isNetOk", "()I"));
    EXPECT_EQ(takeCalls(), "") << "nothing reached the host";

    // Exceptions thrown in Java: logged, cleared; the question answers false, play goes on.
    setRecordingFlag("throwing", true);
    // With this flag isSystemCH would answer true if nothing were thrown, so the false below comes
    // from the failed call.
    setRecordingFlag("chinese", true);
    logs.clear();
    ThirdPartyManager::inAppPurchase(IAP_30K);
    EXPECT_TRUE(logs.contains("KobalActivity.showIAp(Ljava/lang/String;)V threw "
                              "java.lang.UnsupportedOperationException: the store is closed for the test"))
        << logs.dump();
    EXPECT_FALSE(ThirdPartyManager::isSystemCH());
    EXPECT_TRUE(logs.contains(
        "KobalActivity.isSystemCh()Z threw java.lang.IllegalStateException: no locale for the test"))
        << logs.dump();
    LocalizationReader* reader = LocalizationReader::getInstance();
    // Starts from Chinese so that the change to English is seen to be the work of init.
    reader->language = LOCALIZATION_CH;
    reader->init();
    EXPECT_EQ(reader->language, LOCALIZATION_EN) << "a host that cannot be asked counts as not Chinese";
    ThirdPartyManager::showRateGame();
    // A call that throws is recorded too. isSystemCh stands twice, once for the direct question
    // and once for the reader's init.
    EXPECT_EQ(takeCalls(),
              "showIAp(\"com.kobal.slotmachine.iap.30k\")\nisSystemCh()\nisSystemCh()\nshowRateGame()");
    // A frame runs the tasks posted to the main thread; the failed purchase must have left none
    // that queues coins.
    frame();
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
}

TEST_F(JvmHostCallsTest, AThreadTheVmDoesNotKnowIsAttachedForItsCallsAndDetachedWhenItEnds) {
    JavaVM* vm = jni->vm();
    // No count can be -1, so a thread that never got as far as asking fails the check.
    int attachedWhileRunning = -1;
    std::thread caller([&] {
        JNIEnv* own = nullptr;
        // GetEnv only asks and does not attach, so the attachment found below is the work of the
        // two host calls.
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&own), JNI_VERSION_1_6), JNI_EDETACHED);
        ThirdPartyManager::showRateGame();
        EXPECT_TRUE(ThirdPartyManager::isNetOk());
        // The attachment outlasts the single call. This GetEnv also fills own, the JNIEnv valid on
        // this thread; the fixture's helpers use env, which belongs to the thread of SetUp.
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&own), JNI_VERSION_1_6), JNI_OK);
        jstring name = ke::JniHost::newString(own, "kobal-native");
        jclass side = own->FindClass("com/pov/game/test/JavaSide");
        jmethodID count = own->GetStaticMethodID(side, "threadsNamed", "(Ljava/lang/String;)I");
        attachedWhileRunning = own->CallStaticIntMethod(side, count, name);
        own->DeleteLocalRef(side);
        own->DeleteLocalRef(name);
    });
    // After the join the thread has ended, so its count can be read without a race and its detach
    // must be over.
    caller.join();
    EXPECT_EQ(attachedWhileRunning, 1);
    jstring name = javaString("kobal-native");
    jclass side = javaClass("com/pov/game/test/JavaSide");
    EXPECT_EQ(env->CallStaticIntMethod(
                  side, env->GetStaticMethodID(side, "threadsNamed", "(Ljava/lang/String;)I"), name),
              0)
        << "detached when it ended";
    EXPECT_EQ(takeCalls(), "showRateGame()\nisNetOk()");
}

} // namespace
