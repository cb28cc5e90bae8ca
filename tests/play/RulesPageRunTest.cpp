// The 777 slot's rules page as the program shows it (`--open hint:3`, dumped): its pay table names the
// machine's symbols with the reels' own pictures and prints the multipliers the line rules pay, in both
// languages.
#include "LineRules.h"
#include "OpenDump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using nlohmann::json;

// The middle of a dumped node's box.
double midY(const json& node) {
    const json& box = node.at("box");
    return box[1].get<double>() + box[3].get<double>() / 2;
}

TEST(RulesPageRun, ThePayTableShowsTheReelsSymbolsAndTheMultipliersTheRulesPay) {
    kt::TempDir dir;
    for (const char* lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        const json tree = kt::openAndDump(dir, "hint:3", lang);
        ASSERT_FALSE(tree.is_null());
        const json* page = kt::dumpFindType(tree, "HintLayer");
        ASSERT_NE(page, nullptr);
        const json* container = kt::dumpChild(*page, "hintline_root/container");
        ASSERT_NE(container, nullptr);
        const json* pays = kt::dumpChild(*container, "pays");
        ASSERT_NE(pays, nullptr);

        // Every paying symbol once, with its own picture, its multiplier printed beside it on its row.
        std::set<std::string> reelPictures;
        for (const fruit_struct& fruit : fruit_table) {
            reelPictures.insert(fruit.image);
            if (fruit.kind == FRUIT_SCATTER) {
                continue;
            }
            SCOPED_TRACE(fruit.kind);
            const json* symbol = kt::dumpChild(*pays, "symbol_" + std::to_string(fruit.kind));
            const json* pay = kt::dumpChild(*pays, "pay_" + std::to_string(fruit.kind));
            ASSERT_NE(symbol, nullptr);
            ASSERT_NE(pay, nullptr);
            EXPECT_EQ(symbol->at("image"), fruit.image) << "the reels' picture of the symbol";
            EXPECT_TRUE(symbol->at("visible").get<bool>());
            EXPECT_EQ(pay->at("text"), "×" + std::to_string(line_gift_table[fruit.kind]));
            EXPECT_NEAR(midY(*pay), midY(*symbol), 3.0) << "on the symbol's row";
            EXPECT_GT(pay->at("box")[0].get<double>(),
                      symbol->at("box")[0].get<double>() + symbol->at("box")[2].get<double>() - 4)
                << "right of the symbol";
        }
        // No symbol picture the reels never show: every picture of the table and of the wild's and the
        // scatter's groups is one of the reels'.
        int pictures = 0;
        for (const json& slot : pays->at("children")) {
            if (slot.contains("image")) {
                ++pictures;
                EXPECT_TRUE(reelPictures.count(slot.at("image"))) << slot.at("image");
            }
        }
        EXPECT_EQ(pictures, 9) << "the nine symbols that pay coins";
        for (const char* group : {"wild", "scatter"}) {
            const json* icon = kt::dumpChild(*container, std::string(group) + "/icon");
            ASSERT_NE(icon, nullptr) << group;
            EXPECT_EQ(icon->at("image"),
                      fruit_table[std::string(group) == "wild" ? FRUIT_WILD : FRUIT_SCATTER].image)
                << group;
        }
    }
}

} // namespace
