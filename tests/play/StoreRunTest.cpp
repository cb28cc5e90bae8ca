// The coin store in the real program, headless and scripted on a fresh data directory: an offer bought,
// the purchase confirmed by the desktop host (headless runs have no dialog), and the coins credited once
// through the coin queue and kept in the SQLite file, also across a restart.
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// How a run gets to the store: the --open target, and the steps that open it from there.
struct Way {
    const char* name;
    const char* open;
    const char* steps;
};

class StoreRunTest : public ::testing::TestWithParam<Way> {
protected:
    // Runs `steps` on the data directory once the store is open, in English; the run must end with
    // status 0.
    kt::ProgramRun runStore(const std::string& steps) {
        const std::string script = dir.file("steps.txt");
        kt::writeFile(script, std::string(GetParam().steps) + "wait 1.5\n" + steps);
        kt::ProgramChild::Options options;
        options.env = {{"KOBAL_LOG_LEVEL", "info"}}; // the host's lines say what was bought
        kt::ProgramRun run =
            kt::runKobalSlots(dir,
                              {"--headless", "--mute", "--lang", "en", "--data-dir", dir.file("data"),
                               "--open", GetParam().open, "--script", script},
                              options);
        EXPECT_EQ(run.status, 0) << run.output;
        return run;
    }
    // The wallet as the save holds it; -1 when it cannot be read.
    int storedMoney() { return static_cast<int>(kt::storedInt(kt::recordPath(dir.file("data")), "money")); }
    static int count(const std::string& haystack, const std::string& needle) {
        int n = 0;
        for (std::size_t at = haystack.find(needle); at != std::string::npos;
             at = haystack.find(needle, at + needle.size())) {
            ++n;
        }
        return n;
    }
    // The text of the first node of that name in a dump, or "".
    static std::string textOf(const json& node, const std::string& name) {
        if (node.at("name") == name && node.contains("text")) {
            return node.at("text");
        }
        for (const json& child : node.at("children")) {
            std::string found = textOf(child, name);
            if (!found.empty()) {
                return found;
            }
        }
        return "";
    }

    kt::TempDir dir;
};

TEST_P(StoreRunTest, APurchaseConfirmedHeadlessIsCreditedOnceAndKept) {
    const std::string dump = dir.file("after.json");
    kt::ProgramRun run = runStore("tap offer_2/iapnode_root/button_buy\n"
                                  "wait 2\n"
                                  "dump " +
                                  dump + "\nquit\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count(run.output, "DesktopHost: purchase of com.kobal.slotmachine.iap.200k requested"), 1)
        << run.output;
    EXPECT_EQ(count(run.output, "DesktopHost: purchase of com.kobal.slotmachine.iap.200k completed"), 1)
        << run.output;
    EXPECT_EQ(storedMoney(), 50000 + 200000);
    const json tree = json::parse(kt::readFile(dump));
    EXPECT_TRUE(kt::hasType(tree, "IAPLayer")) << "the store stays open after buying";
    EXPECT_EQ(textOf(tree, "label_showCoins"), "250000") << "the wallet on the title bar";

    // Started again, nothing is bought twice; two more purchases are each credited once.
    run = runStore("tap offer_5/iapnode_root/button_buy\n"
                   "wait 0.5\n"
                   "tap offer_4/iapnode_root/button_buy\n"
                   "wait 2\n"
                   "quit\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count(run.output, "purchase of com.kobal.slotmachine.iap.10k completed"), 1) << run.output;
    EXPECT_EQ(count(run.output, "purchase of com.kobal.slotmachine.iap.30k completed"), 1) << run.output;
    EXPECT_EQ(storedMoney(), 250000 + 10000 + 30000);
}

// Closing the store buys nothing: a run that only opens and closes it leaves the wallet as it was.
TEST_P(StoreRunTest, OpeningAndClosingTheStoreChangesNoCoins) {
    const std::string dump = dir.file("closed.json");
    kt::ProgramRun run = runStore("tap button_close\n"
                                  "wait 1\n"
                                  "dump " +
                                  dump + "\nquit\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count(run.output, "purchase of"), 0) << run.output;
    EXPECT_EQ(storedMoney(), 50000);
    EXPECT_FALSE(kt::hasType(json::parse(kt::readFile(dump)), "IAPLayer"));
}

// The store as a developer opens it, and as a player does: the title bar's buy-coins button on a screen.
INSTANTIATE_TEST_SUITE_P(Ways, StoreRunTest,
                         ::testing::Values(Way{"OpenStore", "store", ""},
                                           Way{"TitleBarButton", "title", "wait 0.5\ntap button_buycoins\n"}),
                         [](const ::testing::TestParamInfo<Way>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
