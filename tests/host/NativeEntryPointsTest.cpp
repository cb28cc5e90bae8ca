// The native entry points: reports reach the coin queue on the main thread at the next frame, from any
// thread; localization texts come back as host strings; the exported names are the runtime's.
#include "NativeEntryPoints.h"
#include "HostFixture.h"
#include "LocalizationReader.h"

#include <atomic>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace {

using NativeEntryPointsTest = HostFixture;

// The name the host's runtime looks a native method up by: "Java_", the class path with '/' as '_'
// ('_' itself escaped as "_1"), '_', the method name.
std::string mangledName(const std::string& classPath, const std::string& method) {
    // Worked example: class path "a/b_c" and method "run" give "Java_a_b_1c_run". The slash
    // becomes a plain '_', the underscore in the class name becomes "_1", and the separator
    // follows the class path.
    std::string out = "Java_";
    // The loop goes over pointers, so that the class path can be told from the method by its
    // address further down.
    for (const std::string* part : {&classPath, &method}) {
        for (char c : *part) {
            if (c == '/') {
                out += '_';
            } else if (c == '_') {
                out += "_1";
            } else {
                out += c;
            }
        }
        // Comparing addresses, not texts, puts the separator after the class path alone, even if
        // both strings held the same characters.
        if (part == &classPath) {
            out += '_';
        }
    }
    return out;
}

// Compares addresses, not mere presence: a symbol that is found but belongs to another function
// fails just like a missing one, for which dlsym gives null. The functions have to be in the
// dynamic symbol table of the test program or of a library it has loaded, or RTLD_DEFAULT cannot
// find them.
TEST_F(NativeEntryPointsTest, EntryPointsAreExportedUnderTheRuntimeNamesOfTheirClasses) {
    struct Case {
        const char* classPath;
        const char* method;
        void* function;
    };
    const Case cases[] = {
        {ThirdPartyManager::HOST_ACTIVITY_CLASS, "nativeShowAdSucess",
         reinterpret_cast<void*>(&Java_com_pov_game_KobalActivity_nativeShowAdSucess)},
        {ThirdPartyManager::HOST_ACTIVITY_CLASS, "nativeIapSuccess",
         reinterpret_cast<void*>(&Java_com_pov_game_KobalActivity_nativeIapSuccess)},
        {ThirdPartyManager::HOST_ACTIVITY_CLASS, "nativeGetLocalizationText",
         reinterpret_cast<void*>(&Java_com_pov_game_KobalActivity_nativeGetLocalizationText)},
        {ThirdPartyManager::HOST_APP_CLASS, "changeBg",
         reinterpret_cast<void*>(&Java_com_pov_game_Brindlebrook_changeBg)},
    };
    for (const Case& c : cases) {
        // The name is built from the same class path constants the bridge uses, so renaming a
        // class there without renaming its exported functions fails here.
        std::string name = mangledName(c.classPath, c.method);
        void* found = dlsym(RTLD_DEFAULT, name.c_str());
        EXPECT_EQ(found, c.function) << name;
    }
}

// Five reports go in and three events come out. The product id that is not on offer and the null
// id are dropped without leaving a gap, so the advertisement keeps its place between the two
// purchases.
TEST_F(NativeEntryPointsTest, ReportsWaitForTheNextFrameAndArriveInOrder) {
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    ke::HostString first = host->hostString("com.kobal.slotmachine.iap.30k");
    ke::HostString second = host->hostString("com.kobal.slotmachine.iap.2000k");
    ke::HostString unknown = host->hostString("com.kobal.slotmachine.iap.1k");
    nativeIapSuccess(host->envPointer(), nullptr, first);
    nativeShowAdSucess(host->envPointer(), nullptr);
    nativeIapSuccess(host->envPointer(), nullptr, unknown);
    nativeIapSuccess(host->envPointer(), nullptr, second);
    nativeIapSuccess(host->envPointer(), nullptr, nullptr);
    // The handles are released before the frame that queues the reports. An entry point therefore
    // has to read the id before it returns; a handle kept for later would be stale by then.
    for (ke::HostString s : {first, second, unknown}) {
        host->deleteLocalRef(host->envPointer(), s);
    }
    EXPECT_FALSE(bridge->isCoinQueueHasEvent()); // nothing touched the queue off the frame

    frame();
    // The size is asserted, not just expected, because the next checks index the queue.
    ASSERT_EQ(bridge->coinQueue.size(), 3u);
    EXPECT_EQ(bridge->coinQueue[0]->coins, 30000);
    EXPECT_EQ(bridge->coinQueue[1]->kind, EVENT_AD_SUCCESS);
    EXPECT_EQ(bridge->coinQueue[2]->coins, 2000000);

    // The balance is read after the frame and before the release, which shows that queuing alone
    // pays nothing and the release pays everything.
    const int start = Kobal_Sqlite::getInstance()->money;
    bridge->releaseCoinQueue();
    EXPECT_EQ(Kobal_Sqlite::getInstance()->money, start + 30000 + 500 + 2000000);
    // Two sounds for three events: the advertisement is paid without one.
    EXPECT_EQ(audio->count("playEffect", "sound/coins_purchase.mp3"), 2);
}

TEST_F(NativeEntryPointsTest, ReportsFromFourThreadsAtOnceAreAllCreditedExactlyOnce) {
    constexpr int kThreads = 4;
    constexpr int kReportsPerThread = 50;
    // The workers spin on this flag so that they start reporting together and not one after
    // another as they are created.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    ke::HostEnvPtr env = host->envPointer();
    RecordingHost* recording = host;
    for (int t = 0; t < kThreads; ++t) {
        // The flag is captured by reference and has to outlive the threads, which the join below
        // ensures. The index t is copied, because the loop goes on changing its own.
        threads.emplace_back([&go, env, recording, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kReportsPerThread; ++i) {
                // Any 50 consecutive values of i + t hold exactly 10 multiples of 5, so each
                // thread sends 10 advertisements and 40 purchases whatever its t. The shift by t
                // mixes the two kinds across threads.
                if ((i + t) % 5 == 0) {
                    nativeShowAdSucess(env, nullptr);
                } else {
                    ke::HostString id = recording->newStringUTF(env, "com.kobal.slotmachine.iap.10k");
                    nativeIapSuccess(env, nullptr, id);
                    recording->deleteLocalRef(env, id);
                }
            }
        });
    }
    // The main thread keeps running frames (and draining) while the reports come in.
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // Starts far above the 40 advertisements to come. The count stops at zero, so a small start
    // would hide how many were really taken off.
    record->remainAdTouchTime = 1000;
    const int start = record->money;
    int credited = 0;
    go = true;
    for (int f = 0; f < 20; ++f) {
        frame();
        // Counted before the release, which empties the queue.
        credited += static_cast<int>(ThirdPartyManager::getInstance()->coinQueue.size());
        ThirdPartyManager::getInstance()->releaseCoinQueue();
    }
    for (std::thread& th : threads) {
        th.join();
    }
    // Reports may still arrive after the last of the 20 frames. Once the threads are joined
    // nothing more can come, so one further frame brings the rest into the queue; without it the
    // totals would depend on timing.
    frame();
    credited += static_cast<int>(ThirdPartyManager::getInstance()->coinQueue.size());
    ThirdPartyManager::getInstance()->releaseCoinQueue();

    const int total = kThreads * kReportsPerThread;
    // With 200 reports this is 40 advertisements and 160 purchases, so the money grows by 40 * 500
    // + 160 * 10000 = 1620000.
    const int ads = total / 5;
    EXPECT_EQ(credited, total);
    EXPECT_EQ(record->money, start + ads * 500 + (total - ads) * 10000);
    EXPECT_EQ(record->remainAdTouchTime, 1000 - ads);
    EXPECT_EQ(audio->count("playEffect", "sound/coins_purchase.mp3"), total - ads);
}

TEST_F(NativeEntryPointsTest, LocalizationTextComesBackAsAHostStringOrNull) {
    LocalizationReader* reader = LocalizationReader::getInstance();
    const char xml[] = "<r><TextBlock><name>host_k</name><ch>中文</ch><en>English</en></TextBlock></r>";
    // The length leaves out the terminating zero that sizeof counts.
    reader->readData(xml, sizeof(xml) - 1);
    // The reader is shared through getInstance, so the language is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early.
    const LOCALIZATION_KIND saved = reader->language;

    ke::HostEnvPtr env = host->envPointer();
    ke::HostString key = host->hostString("host_k");
    reader->language = LOCALIZATION_CH;
    ke::HostString text = nativeGetLocalizationText(env, nullptr, key);
    // If no text can be read, "?" takes its place and the check fails with a readable message.
    EXPECT_EQ(host->getStringUTFChars(env, text).value_or("?"), "中文");
    host->deleteLocalRef(env, text);
    reader->language = LOCALIZATION_EN;
    text = nativeGetLocalizationText(env, nullptr, key);
    EXPECT_EQ(host->getStringUTFChars(env, text).value_or("?"), "English");
    host->deleteLocalRef(env, text);
    host->deleteLocalRef(env, key);

    // An unknown key and a null key both give a null handle, not an empty string, so the host can
    // tell "no text" from an empty one.
    ke::HostString missing = host->hostString("no_such_key");
    EXPECT_EQ(nativeGetLocalizationText(env, nullptr, missing), nullptr);
    host->deleteLocalRef(env, missing);
    EXPECT_EQ(nativeGetLocalizationText(env, nullptr, nullptr), nullptr);
    reader->language = saved;
}

TEST_F(NativeEntryPointsTest, ChangeBgAcceptsAnyStringAndDoesNothing) {
    ke::HostString s = host->hostString("背景");
    changeBg(host->envPointer(), nullptr, s);
    changeBg(host->envPointer(), nullptr, nullptr);
    host->deleteLocalRef(host->envPointer(), s);
    // The frame is run so that work put off to the main thread would show up as well, not only
    // work done inside the call.
    frame();
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
    EXPECT_TRUE(host->calls().empty());
}

} // namespace
