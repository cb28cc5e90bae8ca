// The real program under --jvm, headless and scripted on a fresh data directory: loading, the name, the
// lobby, a store purchase confirmed by the Java host, a spin of the 777 slot, back to the lobby and the back
// key; the wallet in the SQLite file afterwards. And the library as a Java host loads it: only the entry
// points leave it.
#include "RecordFile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Plays the game in a child process and judges it by its exit status, its log and the save file it
// leaves behind.
TEST(JvmProgram, AScriptedGameUnderTheJavaHostKeepsItsWalletInTheSave) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    const std::string script = dir.file("steps.txt");
    // No --seconds is passed to this run, so the closing back key is what ends the program; it
    // works from the start menu, hence the way back there first.
    kt::writeFile(script, "wait 8\n"
                          "tap sprite_next\ntap sprite_next\ntap sprite_next\n"
                          "tap input_name\ntype Javan\ntap button_ok\ntap sprite_next\nwait 1\n"
                          "tap button_get\nwait 2\n"
                          "tap button_buy\nwait 1.5\ntap offer_2/iapnode_root/button_buy\nwait 1\n"
                          "tap button_close\nwait 0.5\n"
                          "tap game_button_line/sprite_idle\nwait 1\ntap button_spin\nwait 40\n"
                          "tap button_options\nwait 0.5\ntap panel_option/button_mainmenu_en\nwait 1\n"
                          "key back\nwait 1\n");
    kt::ProgramChild::Options options;
    options.env["KOBAL_LOG_LEVEL"] = "info";
    options.env["LSAN_OPTIONS"] = "suppressions=" KOBAL_JVM_LSAN_SUPPRESSIONS; // what the VM keeps to the end
    kt::ProgramRun run = kt::runKobalSlots(
        dir, {"--jvm", "--headless", "--mute", "--lang", "en", "--data-dir", data, "--script", script},
        options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Java host: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("JvmHost: the game has started"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("LocalizationReader en"), std::string::npos) << "--lang reaches Java's locale";
    // The pattern matches the 200k product alone, so a size of 1 means it was bought exactly once.
    EXPECT_EQ(
        kt::reported(run.output, R"(JvmHost: purchase of com\.kobal\.slotmachine\.iap\.(200)k completed)")
            .size(),
        1u)
        << run.output;
    EXPECT_NE(run.output.find("StartMenuLayer: back key, saving and ending the game"), std::string::npos);
    // Stakes and winnings come from the program's own log, so the wallet check below holds
    // whatever the spin brings. Only the stakes must be above 0, which proves that a paid spin
    // ran.
    const long long stakes = kt::sum(kt::reported(run.output, R"(line slot: paid spin, stake (\d+),)"));
    const long long paid = kt::sum(kt::reported(run.output, R"(line slot: paid (\d+), wallet)"));
    EXPECT_GT(stakes, 0) << run.output;
    const std::string db = kt::recordPath(data);
    // For example, a stake of 100 and winnings of 250 give 250500 - 100 + 250 = 250650. The 200000
    // is the purchase.
    EXPECT_EQ(kt::storedInt(db, "money"), 50000 + 500 + 200000 - stakes + paid) << run.output;
    EXPECT_EQ(kt::storedText(db, "name"), "Javan");
}

TEST(JvmProgram, WithNoJavaVmTheProgramSaysSoAndEndsWithStatusOne) {
    kt::TempDir dir;
    kt::ProgramChild::Options options;
    // Leaves the search for a VM nothing to find: JAVA_HOME gets a null value, PATH names a
    // missing directory and KOBAL_JVM_DIR points at the test's own temp directory.
    options.env = {{"JAVA_HOME", nullptr}, {"PATH", "/nonexistent"}, {"KOBAL_JVM_DIR", dir.path().c_str()}};
    kt::ProgramRun run = kt::runKobalSlots(
        dir, {"--jvm", "--headless", "--mute", "--data-dir", dir.file("data"), "--seconds", "1"}, options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.err.find("kobal-slots: --jvm: no Java VM found (install a JDK"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.output.find("JvmHost"), std::string::npos) << "nothing of the game started";
}

TEST(JvmProgram, TheLibraryExportsTheEntryPointsAndNothingOfTheGame) {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not at a later call.
    void* library = ::dlopen(KOBAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // A VM can find a native method by its exported name, built from the Java package, class and
    // method, so renaming one in Java changes the symbol wanted here.
    for (const char* name :
         {"JNI_OnLoad", "kobal_app_init", "Java_com_pov_game_KobalActivity_nativeShowAdSucess",
          "Java_com_pov_game_KobalActivity_nativeIapSuccess",
          "Java_com_pov_game_KobalActivity_nativeGetLocalizationText",
          "Java_com_pov_game_Brindlebrook_changeBg", "Java_com_pov_game_KobalNativeGlue_nativeInit"}) {
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    }
    // These are the mangled names of ke::Host::getEnvironment and ThirdPartyManager::getInstance.
    // dlsym sees exported symbols only, so null means they stay inside the library.
    for (const char* hidden : {"_ZN2ke4Host14getEnvironmentEv", "_ZN17ThirdPartyManager11getInstanceEv"}) {
        EXPECT_EQ(::dlsym(library, hidden), nullptr) << hidden;
    }
}

} // namespace
