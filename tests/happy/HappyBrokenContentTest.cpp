// The happy slot on broken content: a layout that is malformed, or lacks the nodes the screen looks up,
// still gives a screen that builds, says what is missing, and takes and pays a spin without crashing.
#include "HappyFixture.h"
#include "HappySlotRules.h"
#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "io/FileUtils.h"

#include <string>
#include <sys/stat.h>

namespace {

using kt::HappyTest;

TEST_F(HappyTest, ABrokenLayoutIsLoggedAndTheSpinStillPlays) {
    struct Case {
        const char* name;
        const char* layout;
        const char* logged; // a line the screen or the loader writes
    };
    const Case cases[] = {
        {"malformed", "{\"version\": 1, \"root\": ", "CSBLoader: layer/HappySlotLayer.csb: malformed JSON"},
        {"empty root", "{\"version\": 1, \"root\": {\"type\": \"Node\", \"name\": \"root\"}}",
         "layer/HappySlotLayer.csb: no node \"scroll_bg_0\""},
        {"reels without buttons",
         "{\"version\": 1, \"root\": {\"type\": \"Node\", \"children\": ["
         "{\"type\": \"Node\", \"name\": \"scroll_bg_0\", \"size\": [170, 250]},"
         "{\"type\": \"Node\", \"name\": \"scroll_bg_1\", \"size\": [170, 250]},"
         "{\"type\": \"Node\", \"name\": \"scroll_bg_2\", \"size\": [170, 250]}]}}",
         "layer/HappySlotLayer.csb: no node \"button_spin\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir content;
        ::mkdir(content.file("layer").c_str(), 0755);
        kt::writeFile(content.file("layer/HappySlotLayer.csb"), c.layout);
        ke::FileUtils::getInstance()->setSearchPaths({content.path(), KOBAL_RESOURCES_DIR});
        log.clear();
        Kobal_Sqlite::getInstance()->money = 1000;
        Kobal_Sqlite::getInstance()->isDailyBonusUsed = true;
        openScreen();
        EXPECT_TRUE(log.contains(c.logged)) << log.dump();
        step(10);

        RandomCreator::pushScriptedResults(drawsFor(42));
        screen->buttonCallBackSpin(nullptr, 2);
        EXPECT_TRUE(screen->isSpinning());
        ASSERT_TRUE(runUntilStopped());
        EXPECT_EQ(stored().money, 1000 - HappySlotRules::kSpinCost + 42);
        if (std::string(c.logged).rfind("CSBLoader", 0) != 0) {
            // Each missing node is said once, when the screen is built, not again at every spin.
            EXPECT_EQ(log.count(c.logged), 1) << log.dump();
            EXPECT_LE(log.count("no node \"ShowSpinCost\""), 1);
        }
        if (!screen->scrollLines[0].empty()) {
            EXPECT_EQ(shownFace(), 42) << "the reels still land on the drawn digits";
        }
        screen->removeFromParent();
        step();
    }
}

} // namespace
