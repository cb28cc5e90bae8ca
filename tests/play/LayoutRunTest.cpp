// Every screen and pop-up the program can open (each `--open` target, every machine and a large amount
// where it takes one), and the lobby in the states a player meets it in, in both languages: dumped from the
// real program and checked with kt::checkScreenLayout (every text on its picture, no two texts of a screen
// over each other). Each case prints the number of texts and screens it checked.
#include "OpenDump.h"
#include "OpenTarget.h"
#include "ScreenLayoutCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A new player through the first-run guide, with the day's bonus collected: the lobby as it is played.
const char* const kNamedPlayer = "tap sprite_next\nwait 0.5\ntap sprite_next\nwait 0.5\ntap sprite_next\n"
                                 "wait 0.5\ntype Alice\ntap button_ok\nwait 0.5\ntap sprite_next\nwait 1.5\n"
                                 "tap button_get\nwait 3\n";

struct Case {
    std::string target;
    std::string lang;
    std::string steps; // after the settling wait
    std::string label; // the case's name
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

std::vector<Case> allCases() {
    std::vector<std::pair<std::string, std::string>> shown; // target, steps
    for (const OpenTarget& target : openTargets()) {
        switch (target.argument) {
        case OpenTarget::Argument::None:
            shown.emplace_back(target.name, "");
            break;
        case OpenTarget::Argument::Machine:
            for (int kind = 0; kind < 4; ++kind) {
                shown.emplace_back(std::string(target.name) + ":" + std::to_string(kind), "");
            }
            break;
        case OpenTarget::Argument::Amount:
            shown.emplace_back(std::string(target.name) + ":8888888", ""); // the widest count it shows
            break;
        }
    }
    shown.emplace_back("lobby", kNamedPlayer);
    // The banner a locked machine unrolls when tapped.
    for (const char* machine : {"game_button_happyslot", "game_button_luckyspin", "game_button_cat"}) {
        shown.emplace_back("lobby", std::string(kNamedPlayer) + "tap " + machine + "/sprite_idle\nwait 1\n");
    }
    std::vector<Case> cases;
    for (const auto& [target, steps] : shown) {
        for (const char* lang : {"en", "zh"}) {
            std::string label = target + "_" + lang;
            if (!steps.empty()) {
                const std::size_t tap = steps.rfind("tap game_button_");
                label += tap == std::string::npos
                             ? "_played"
                             : "_" + steps.substr(tap + 16, steps.find('/', tap) - tap - 16);
            }
            for (char& c : label) {
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            }
            cases.push_back(Case{target, lang, steps, label});
        }
    }
    return cases;
}

class LayoutRunTest : public ::testing::TestWithParam<Case> {
protected:
    kt::TempDir dir;
};

TEST_P(LayoutRunTest, EveryTextLiesOnItsPictureAndNoneCoversAnother) {
    const Case& c = GetParam();
    kt::OpenDumpOptions options;
    options.settle = 2.5; // every pop-in and opening has ended
    options.steps = c.steps;
    const nlohmann::json tree = kt::openAndDump(dir, c.target, c.lang, options);
    ASSERT_FALSE(tree.is_null());
    const kt::LayoutReport report = kt::expectTidyLayout(tree, c.label);
    EXPECT_GT(report.texts, 0) << "nothing to read on " << c.label;
    std::cout << "layout: " << c.label << ": " << report.texts << " texts on " << report.screens
              << " screens\n";
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutRunTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.label; });

} // namespace
