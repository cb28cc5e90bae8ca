// The game's layouts in the built Resources/: every layout file parses cleanly (no bad field, no timeline
// track without its node), and the nodes the code looks up exist with the kind the code expects.
//
// Add a layout's expectations to kExpectations when code starts looking nodes up in it: a path of names
// from the layout's root ("bar_container", "node_input/input_name") and the type names that will do
// ("Text|Label": either).
#include "LayoutFixture.h"
#include "layout/CSBLoader.h"

#include <filesystem>
#include <sstream>

namespace {

using namespace ke;
namespace fs = std::filesystem;

// One row of the table. Both strings are split only when a test runs, path by findPath and kinds
// by kindAccepted, so a typo here compiles and shows up as a failed expectation.
struct NodeExpectation {
    // The root's own name is not part of the path: "node_input/input_name" is two lookups, the
    // first among the root's children. An empty path would stand for the root itself.
    std::string path;  // names from the root, '/'-separated
    // Each alternative is compared whole and case-sensitively with getTypeName(), so no spaces may
    // surround the '|'. "Node" alone does not accept a Sprite; a node that may be either needs
    // "Sprite|Node".
    std::string kinds; // accepted type names, '|'-separated
};

// Everything expected of a single layout file. The nodes are checked independently of each other,
// so their order only decides the order of the failure messages; a child may be listed without its
// parent.
struct LayoutExpectation {
    // Handed to the loader as it stands and resolved against the search path that SetUp sets, so
    // it is relative to resourcesDir() and written with forward slashes.
    std::string file;
    std::vector<NodeExpectation> nodes;
};

// Gives the same value as a braced row, so both forms can stand side by side in the table. The
// parameters are taken by value and moved on: a temporary is not copied again here, and a caller's
// named vector stays intact.
LayoutExpectation expectNodes(std::string file, std::vector<NodeExpectation> nodes) {
    return {std::move(file), std::move(nodes)};
}

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid and later calls cost nothing. It is const because the tests share it.
const std::vector<LayoutExpectation>& expectations() {
    // Rows come in three forms with one type: braced aggregates, expectNodes calls, and lambdas
    // called on the spot. The lambdas run once, while the table is initialised, and serve layouts
    // whose numbered node names are easier to generate than to write out.
    static const std::vector<LayoutExpectation> table = {
        expectNodes("layer/LoadingLayer.csb", {{"spin_round", "Sprite"},
                                               {"spin_round_pre", "Sprite"},
                                               {"label_percent", "Text|Label"},
                                               {"bar_container", "Node|Sprite"}}),
        // The frame every screen stands in: title bar, experience bar, level-up and unlock pop-ups.
        {"layer/TitleBar.csb",
         {{"message_banner", "Sprite"},
          {"spin_banner", "Sprite"},
          {"panel_option", "Sprite"},
          {"button_options", "Button"},
          {"button_buycoins", "Button"},
          {"text_buy_ch", "Sprite"},
          {"text_buy_en", "Sprite"},
          {"label_showCoins", "Text"},
          {"position_bar", "Node"},
          {"panel_option/sprite_sound_on", "Sprite"},
          {"panel_option/sprite_sound_off", "Sprite"},
          {"panel_option/button_sound_en", "Button"},
          {"panel_option/button_sound_ch", "Button"},
          {"panel_option/button_contact_en", "Button"},
          {"panel_option/button_contact_ch", "Button"},
          {"panel_option/button_share_en", "Button"},
          {"panel_option/button_share_ch", "Button"},
          {"panel_option/button_mainmenu_en", "Button"},
          {"panel_option/button_mainmenu_ch", "Button"}}},
        {"layer/ExpBar.csb",
         {{"bar_bg", "Sprite|Node"}, {"bar_line", "Sprite"}, {"bar_light", "Sprite"}, {"label_exp", "Text"}}},
        {"layer/LevelUpLayer.csb",
         {{"text_level_up", "Sprite"},
          {"gift_box", "Node"},
          {"gift_box/bg_light", "Sprite"},
          {"gift_box/box_light", "Sprite"},
          {"gift_box/box_up", "Sprite"},
          {"gift_box/label_position", "Node"},
          {"text_tap_ch", "Sprite"},
          {"text_tap_en", "Sprite"}}},
        {"layer/UnlockNewGameLayer.csb",
         {{"node_content", "Node"},
          {"node_content/sprite_game", "Sprite"},
          {"node_content/sprite_lock", "Sprite"},
          {"node_content/button_totogame", "Button"},
          {"node_content/button_continue", "Button"},
          {"node_content/title_ch", "Sprite"},
          {"node_content/title_en", "Sprite"},
          {"node_content/text_goto_en", "Sprite"},
          {"node_content/text_goto_ch", "Sprite"},
          {"node_content/text_continue_en", "Sprite"},
          {"node_content/text_continue_ch", "Sprite"}}},
        // The lobby: its bottom bar, the carousel's placeholders, the first-run guide and name input.
        expectNodes("layer/StartMenuLayer.csb", {{"button_buy", "Button"},
                                                 {"button_gift", "Button"},
                                                 {"text_gift_ch", "Sprite"},
                                                 {"text_gift_en", "Sprite"},
                                                 {"text_buy_ch", "Sprite"},
                                                 {"text_buy_en", "Sprite"},
                                                 {"text_time", "Text"},
                                                 {"GetBonusCoin", "Sprite"}}),
        expectNodes("layer/GameButtonLayer.csb", {{"button_container", "Node"},
                                                  {"button_container/game_happyslot", "Node"},
                                                  {"button_container/game_luckyspin", "Node"},
                                                  {"button_container/game_cat", "Node"},
                                                  {"button_container/game_line", "Node"}}),
        expectNodes("layer/NameInputLayer.csb", {{"text_bg", "Sprite|Node"},
                                                 {"text_bg/sprite_next", "Sprite"},
                                                 {"text_bg/position_label", "Node"},
                                                 {"node_input", "Node"},
                                                 {"node_input/text_warning_en", "Text|Label"},
                                                 {"node_input/text_warning_ch", "Text|Label"},
                                                 {"node_input/title_en", "Text|Label|Sprite"},
                                                 {"node_input/title_ch", "Text|Label|Sprite"},
                                                 {"node_input/button_ok", "Button"},
                                                 {"node_input/input_name", "TextField"}}),
        // The pop-ups over the machines: big win and the rules pages.
        expectNodes("layer/MegaWinLayer.csb", {{"title", "Sprite"},
                                               {"bg_light", "Sprite"},
                                               {"label_position", "Node"},
                                               {"button_share", "Button"},
                                               {"text_share_ch", "Sprite"},
                                               {"text_share_en", "Sprite"}}),
        expectNodes("layer/HintHappySlot.csb", {{"container", "Node"},
                                                {"container/content_1/label_gift", "Label"},
                                                {"container/content_2/label_gift", "Label"},
                                                {"container/content_3/label_gift", "Label"},
                                                {"container/content_4/label_gift", "Label"},
                                                {"container/content_5/label_gift", "Label"},
                                                {"container/content_6/label_gift", "Label"},
                                                {"container/content_7/label_gift", "Label"},
                                                {"container/content_8/label_gift", "Label"},
                                                {"container/content_9/label_gift", "Label"},
                                                {"container/content_10/label_gift", "Label"}}),
        // The machines.
        expectNodes("layer/HappySlotLayer.csb", {{"light", "Sprite|Node"},
                                                 {"scroll_bg_0", "Node|Sprite"},
                                                 {"scroll_bg_1", "Node|Sprite"},
                                                 {"scroll_bg_2", "Node|Sprite"},
                                                 {"button_info", "Button"},
                                                 {"button_spin", "Button"},
                                                 {"title_en", "Sprite"},
                                                 {"title_ch", "Sprite"},
                                                 {"text_spin_en", "Sprite"},
                                                 {"text_spin_ch", "Sprite"},
                                                 {"hint_en", "Label|Text"},
                                                 {"hint_ch", "Label|Text"},
                                                 {"rule_en", "Label|Text"},
                                                 {"rule_ch", "Label|Text"},
                                                 {"ShowSpinCost", "Sprite|Node"},
                                                 {"ShowSpinCost/cost_en", "Label|Text"},
                                                 {"ShowSpinCost/cost_ch", "Label|Text"}}),
        expectNodes("layer/HintCat.csb", {{"container", "Node"},
                                          {"container/label_title", "Label"},
                                          {"container/label_match", "Label"},
                                          {"container/label_content", "Label"}}),
        // The lobby's pop-ups: daily bonus, free coins, coin store and its offers.
        {"layer/DailyBonusLayer.csb",
         {{"bg_dailybonus_panel", "Sprite|Node"},
          {"bg_dailybonus_panel/title_en", "Sprite"},
          {"bg_dailybonus_panel/title_ch", "Sprite"},
          {"bg_dailybonus_panel/button_get", "Button"},
          {"bg_dailybonus_panel/button_get/text_get_en", "Sprite"},
          {"bg_dailybonus_panel/button_get/text_get_ch", "Sprite"},
          {"bg_dailybonus_panel/content_container_0", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_1", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_2", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_3", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_4", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_5", "Node|Sprite"},
          {"bg_dailybonus_panel/content_container_6", "Node|Sprite"}}},
        {"layer/GiftLayer.csb",
         {{"main_panel", "Sprite|Node"},
          {"button_ad", "Button"},
          {"button_rate", "Button"},
          {"button_close", "Button"},
          {"text_button_rate_en", "Sprite|Text|Label"},
          {"text_button_rate_ch", "Sprite|Text|Label"},
          {"text_button_free_en", "Sprite|Text|Label"},
          {"text_button_free_ch", "Sprite|Text|Label"},
          {"text_free_en", "Sprite|Text|Label"},
          {"text_free_ch", "Sprite|Text|Label"},
          {"text_rate_en", "Sprite|Text|Label"},
          {"text_rate_ch", "Sprite|Text|Label"},
          {"label_showRemainTime", "Text"},
          {"label_canTouchAdTime", "Text"},
          {"warning_ch", "Sprite|Text|Label"},
          {"warning_en", "Sprite|Text|Label"}}},
        {"layer/IAPLayer.csb",
         {{"button_close", "Button"},
          {"line_0", "Node"},
          {"line_1", "Node"},
          {"line_2", "Node"},
          {"line_3", "Node"},
          {"line_4", "Node"},
          {"line_5", "Node"}}},
        {"anim/IAPNode.csb",
         {{"text_gift_en", "Sprite|Text|Label"},
          {"text_gift_ch", "Sprite|Text|Label"},
          {"text_origin", "Text"},
          {"sprite_delete", "Sprite"},
          {"text_real", "Text"},
          {"text_cost", "Text"},
          {"text_give", "Text"},
          {"text_buy_ch", "Sprite|Text|Label"},
          {"text_buy_en", "Sprite|Text|Label"},
          {"text_hot_en", "Sprite|Text|Label"},
          {"text_hot_ch", "Sprite|Text|Label"},
          {"text_value_ch", "Sprite|Text|Label"},
          {"text_value_en", "Sprite|Text|Label"},
          {"button_buy", "Button"}}},
        // The 777 rules page: its rule texts, the two groups' icons and one pay-table slot per paying symbol.
        [] {
            // The fixed names come first and the loop appends the numbered ones: 8 rows here plus
            // 2 for each of 9 numbers make 26 expectations for this layout.
            std::vector<NodeExpectation> nodes = {{"container", "Node"},
                                                  {"container/pays", "Node"},
                                                  {"container/wild/icon", "Sprite"},
                                                  {"container/wild/label_wild", "Label"},
                                                  {"container/wild/label_content", "Label"},
                                                  {"container/scatter/icon", "Sprite"},
                                                  {"container/scatter/label_scatter", "Label"},
                                                  {"container/scatter/label_content", "Label"}};
            // The list goes from 7 straight to 9. A plain counting loop up to 9 would also demand
            // symbol_8 and pay_8, which this table does not ask for.
            for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
                // Each number asks for a pair under the same parent: k = 9 gives
                // "container/pays/symbol_9", which must be a Sprite, and "container/pays/pay_9",
                // which must be a Label.
                nodes.push_back({"container/pays/symbol_" + std::to_string(k), "Sprite"});
                nodes.push_back({"container/pays/pay_" + std::to_string(k), "Label"});
            }
            return expectNodes("layer/HintLine.csb", nodes);
        }(),
        // The lucky wheel: the root's controls and captions, the wheel's lamps, hub and pointer, the disc's
        // prize places, aiming points and highlights.
        [] {
            // 12 fixed rows; the two loops below add 19 and 24 more, so this layout has 55
            // expectations in all.
            std::vector<NodeExpectation> nodes = {{"label_bet", "Text"},
                                                  {"bg_light", "Sprite"},
                                                  {"text_title_en", "Sprite"},
                                                  {"text_title_ch", "Sprite"},
                                                  {"button_minus", "Button"},
                                                  {"button_plus", "Button"},
                                                  {"spin", "Node"},
                                                  {"spin/text_start_en", "Sprite"},
                                                  {"spin/text_start_ch", "Sprite"},
                                                  {"spin/button_spin", "Button"},
                                                  {"spin/spin_arrow", "Sprite"},
                                                  {"spin/spin_block", "Sprite|Node"}};
            // Two series of unequal length share this loop: spin_light_point_0 to
            // spin_light_point_9 are ten nodes, spin_light_0 to spin_light_8 only nine.
            for (int i = 0; i < 10; ++i) {
                // Without this test the last round, i = 9, would also ask for spin_light_9; as it
                // is, that round adds spin_light_point_9 alone.
                if (i < 9) {
                    nodes.push_back({"spin/spin_light_" + std::to_string(i), "Sprite"});
                }
                nodes.push_back({"spin/spin_light_point_" + std::to_string(i), "Sprite"});
            }
            // Three series of eight, numbered 0 to 7, 24 rows together. A change in the number of
            // places on the disc has to be made here for all three at once.
            for (int k = 0; k < 8; ++k) {
                // A std::string rather than a literal, so that the + below joins text; two plain
                // literals cannot be added. The trailing slash belongs to the prefix: k = 0 gives
                // "spin/spin_block/hint_gift_0", a path of three lookups.
                const std::string disc = "spin/spin_block/";
                nodes.push_back({disc + "hint_gift_" + std::to_string(k), "Node"});
                nodes.push_back({disc + "std_point_" + std::to_string(k), "Node"});
                nodes.push_back({disc + "bingo_" + std::to_string(k), "Sprite"});
            }
            return expectNodes("layer/LuckySpinLayer.csb", nodes);
        }(),
        // The three-cats card and its scratch cover.
        {"layer/CatLayer.csb",
         {{"button_info", "Button"},
          {"button_minus", "Button"},
          {"button_plus", "Button"},
          {"label_money", "Text"},
          {"label_win", "Text"},
          {"sprite_star", "Sprite"},
          {"title", "Sprite|Node"},
          {"text_highestprize_ch", "Label|Sprite"},
          {"text_highestprize_en", "Label|Sprite"},
          {"panel", "Node"},
          {"panel/button_start", "Button"},
          {"panel/label_showPrize", "Text"},
          {"panel/text_start_en", "Sprite"},
          {"panel/text_start_ch", "Sprite"},
          {"panel/text_scratch_en", "Sprite"},
          {"panel/text_scratch_ch", "Sprite"},
          {"panel/head_0", "Sprite"},
          {"panel/head_1", "Sprite"},
          {"panel/head_2", "Sprite"},
          {"panel/head_3", "Sprite"},
          {"panel/head_4", "Sprite"},
          {"panel/head_5", "Sprite"},
          {"panel/head_6", "Sprite"},
          {"panel/head_7", "Sprite"},
          {"panel/head_8", "Sprite"}}},
        expectNodes("anim/anim_cover.csb", {{"parts0", "Sprite|Node"},
                                            {"parts1", "Sprite|Node"},
                                            {"parts2", "Sprite|Node"},
                                            {"parts3", "Sprite|Node"}}),
        // The 777 line slot: the reels and their resting symbols, the controls, the signs and their words.
        expectNodes("layer/LineLayer.csb", {{"sprite_light", "Sprite"},
                                            {"sprite_welcom", "Sprite"},
                                            {"sprite_free_spin", "Sprite"},
                                            {"sprite_seven", "Sprite"},
                                            {"sprite_show_auto_time", "Sprite"},
                                            {"sprite_win", "Sprite"},
                                            {"sprite_bg", "Sprite"},
                                            {"spin_bar", "Node"},
                                            {"sprite_show_auto_time/label_show_auto_time", "Text"},
                                            {"position_win_money", "Node"},
                                            {"sprite_bg/particle_create_position_0", "Node"},
                                            {"sprite_bg/particle_create_position_1", "Node"},
                                            {"sprite_bg/particle_create_position_2", "Node"},
                                            {"scroll_0", "ClippingNode"},
                                            {"scroll_0/fruit_0_0", "Sprite"},
                                            {"scroll_0/fruit_0_1", "Sprite"},
                                            {"scroll_0/fruit_0_2", "Sprite"},
                                            {"scroll_1", "ClippingNode"},
                                            {"scroll_1/fruit_1_0", "Sprite"},
                                            {"scroll_1/fruit_1_1", "Sprite"},
                                            {"scroll_1/fruit_1_2", "Sprite"},
                                            {"scroll_2", "ClippingNode"},
                                            {"scroll_2/fruit_2_0", "Sprite"},
                                            {"scroll_2/fruit_2_1", "Sprite"},
                                            {"scroll_2/fruit_2_2", "Sprite"},
                                            {"button_node", "Node"},
                                            {"button_node/button_auto_5", "Button"},
                                            {"button_node/button_auto_10", "Button"},
                                            {"button_node/button_auto_20", "Button"},
                                            {"button_auto", "Button"},
                                            {"button_max", "Button"},
                                            {"button_line_minus", "Button"},
                                            {"button_line_plus", "Button"},
                                            {"button_money_minus", "Button"},
                                            {"button_money_plus", "Button"},
                                            {"button_spin", "Button"},
                                            {"button_info", "Button"},
                                            {"line_1", "Sprite"},
                                            {"line_2", "Sprite"},
                                            {"line_3", "Sprite"},
                                            {"line_4", "Sprite"},
                                            {"line_5", "Sprite"},
                                            {"label_line", "Text"},
                                            {"label_money", "Text"},
                                            {"text_free_ch", "Sprite|Node"},
                                            {"text_free_en", "Sprite|Node"},
                                            {"text_spin_ch", "Sprite|Node"},
                                            {"text_spin_en", "Sprite|Node"},
                                            {"text_maxbet_ch", "Sprite|Node"},
                                            {"text_maxbet_en", "Sprite|Node"},
                                            {"text_line_ch", "Sprite|Node"},
                                            {"text_line_en", "Sprite|Node"},
                                            {"text_bet_ch", "Sprite|Node"},
                                            {"text_bet_en", "Sprite|Node"},
                                            {"text_auto_ch", "Sprite|Node"},
                                            {"text_auto_en", "Sprite|Node"},
                                            {"text_cancel_ch", "Sprite|Node"},
                                            {"text_cancel_en", "Sprite|Node"},
                                            {"sprite_welcom/text_welcome_ch", "Sprite"},
                                            {"sprite_welcom/text_welcome_en", "Sprite"},
                                            {"sprite_win/text_win_ch", "Sprite"},
                                            {"sprite_win/text_win_en", "Sprite"},
                                            {"sprite_free_spin/text_freespin_ch", "Sprite"},
                                            {"sprite_free_spin/text_freespin_en", "Sprite"}}),
    };
    return table;
}

// The directory is a macro set at compile time, so the tests do not depend on the working
// directory. Both the walk in layoutFiles() and the loader's search path use this function; they
// must agree, or files would be listed that the loader looks for elsewhere.
std::string resourcesDir() {
    return KOBAL_RESOURCES_DIR;
}

// Every *.csb under Resources/, as content paths ("layer/LoadingLayer.csb").
std::vector<std::string> layoutFiles() {
    std::vector<std::string> out;
    // With an error code the filesystem calls report failure through ec instead of throwing, so a
    // missing directory ends in an empty list and a readable test failure rather than an
    // exception.
    std::error_code ec;
    fs::path root(resourcesDir());
    // A root that is missing or is not a directory gives an empty list. The callers must treat
    // that as a failure themselves, since a loop over no files checks nothing; both tests that use
    // the list assert this first.
    if (!fs::is_directory(root, ec)) {
        return out;
    }
    // The walk advances with increment(ec) because ++ would throw on an error. A
    // default-constructed iterator is the end mark, and ec is tested before the iterator is
    // compared or used, which also covers a failed construction.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // The extension includes its dot and is compared case-sensitively. The file test keeps out
        // a directory whose name happens to end in ".csb"; the walk still goes down into
        // directories.
        if (it->is_regular_file(ec) && it->path().extension() == ".csb") {
            // Made relative to the root and given forward slashes on every platform, because the
            // string is used both as the loader's path and as the prefix that complaints() looks
            // for in the log.
            out.push_back(fs::relative(it->path(), root, ec).generic_string());
        }
    }
    // A directory walk has no guaranteed order; sorting makes the order of the loads and of the
    // failures the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Goes down the tree one name at a time, each step starting from the node the last one found. The
// result is null when a name is missing, and otherwise a pointer that the tree still owns, valid
// only as long as the tree is.
Node* findPath(Node* root, const std::string& path) {
    Node* node = root;
    std::stringstream parts(path);
    std::string part;
    // The null test has to come first: it stops the walk at the first missing name, before
    // getChildByName could be called on null. For "a/b" without an "a", node becomes null and "b"
    // is not even read.
    while (node && std::getline(parts, part, '/')) {
        node = node->getChildByName(part);
    }
    return node;
}

// Splits the list and compares whole names. A substring search would not do: it would find "Node"
// inside "ClippingNode" and accept a plain Node where a clipping one is wanted.
bool kindAccepted(const std::string& kinds, const std::string& type) {
    std::stringstream alternatives(kinds);
    std::string kind;
    while (std::getline(alternatives, kind, '|')) {
        if (kind == type) {
            return true;
        }
    }
    // Also the answer for an empty list, which has no alternatives to match, so a row with its
    // kinds left blank fails instead of accepting anything.
    return false;
}

// Runs the layout fixture on the real built content instead of on files a test writes. The log,
// the scene and step() used below are inherited through LayoutTest.
class ContentLayoutsTest : public kt::LayoutTest {
protected:
    void SetUp() override {
        // The base goes first, so the search path set on the next line is the one in force when
        // the test body starts.
        LayoutTest::SetUp();
        // Set through the shared FileUtils instance before each test, with the built resources as
        // the one entry, so a content path such as "layer/CatLayer.csb" means the file that
        // layoutFiles() lists.
        FileUtils::getInstance()->setSearchPaths({resourcesDir()});
    }
    // Loader complaints in the log about `file`.
    std::vector<std::string> complaints(const std::string& file) const {
        // Holds copies of the messages, so the result stays usable after the log is cleared for
        // the next file.
        std::vector<std::string> out;
        for (const std::string& m : log.messages()) {
            // Comparing with 0 ties the match to the start of the line. A message that mentions
            // the file further on, or that another part of the program logged, does not count.
            if (m.find("CSBLoader: " + file) == 0) {
                out.push_back(m);
            }
        }
        return out;
    }
};

// Takes each file through the same round: clear the log, load, attach to the scene, run a step,
// collect the complaints, detach. The scene is shared by all rounds, so each must leave it as it
// found it.
TEST_F(ContentLayoutsTest, EveryLayoutParsesCleanlyWithItsTimeline) {
    std::vector<std::string> files = layoutFiles();
    // Without this an empty or wrong directory would let the test pass, as the loop would run zero
    // times. The message names the directory that was searched.
    ASSERT_FALSE(files.empty()) << "no layouts in " << resourcesDir();
    for (const std::string& file : files) {
        // Adds the file name to every failure in this round, including those whose own message
        // does not carry it.
        SCOPED_TRACE(file);
        // Emptied before the load, so that the dump on failure shows this file's lines and not
        // those of the files before it.
        log.clear();
        Node* root = CSBLoader::createNodeWithTimeLineFromFile(file.c_str(), true);
        // A null root ends the whole test here, since the lines below would use it; files later in
        // the list are then not tried in this run. The dump shows what the loader logged.
        ASSERT_NE(root, nullptr) << log.dump();
        scene->addChild(root); // binds the timeline's tracks to their nodes
        step();
        // Collected only after the root has joined the scene and a step has run, so a track that
        // finds no node when it is bound counts as well as a field rejected while parsing.
        std::vector<std::string> bad = complaints(file);
        // An expectation rather than an assertion, so the loop goes on and one run reports the
        // complaints of every file it gets to. PrintToString writes out all the messages
        // collected.
        EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
        // Keeps this layout out of the steps of the files that follow. After the step the scene
        // may be the only holder of the root, so the pointer must not be used past this line.
        root->removeFromParent();
    }
}

// Holds the table against the real files. The roots are not added to the scene and no step runs in
// the loop: a step gives unowned nodes back, which would leave findPath walking a tree that is
// gone.
TEST_F(ContentLayoutsTest, TheNodesTheCodeLooksUpExistWithTheirKind) {
    // Only the emptiness of the list matters here; the files to load come from the table. It
    // reports missing resources as such, instead of as a load failure of the table's first layout.
    ASSERT_FALSE(layoutFiles().empty()) << "no layouts in " << resourcesDir();
    for (const LayoutExpectation& layout : expectations()) {
        SCOPED_TRACE(layout.file);
        Node* root = CSBLoader::createNodeFromFile(layout.file.c_str());
        // A layout that does not load ends the test, and the rows after it go unchecked in this
        // run. Missing nodes and wrong kinds below are milder: they are recorded and the loop
        // continues.
        ASSERT_NE(root, nullptr) << log.dump();
        for (const NodeExpectation& want : layout.nodes) {
            Node* node = findPath(root, want.path);
            // Recorded without leaving the test, so one run lists every missing node of the
            // layouts it loads. The continue is needed because the kind check below calls the
            // node.
            if (!node) {
                ADD_FAILURE() << layout.file << ": no node '" << want.path << "'";
                continue;
            }
            // The type name must equal one of the alternatives. The message gives both the kind
            // found and the kinds wanted, enough to decide whether the layout or the table row has
            // to change.
            EXPECT_TRUE(kindAccepted(want.kinds, node->getTypeName()))
                << layout.file << ": '" << want.path << "' is a " << node->getTypeName() << ", want "
                << want.kinds;
        }
    }
}

// Checks the two helpers themselves, without any layout file. If kindAccepted or findPath were too
// generous, the table test above would pass on wrong layouts and nobody would notice.
TEST_F(ContentLayoutsTest, TheTableMatchesKindAlternativesAndDirectChildPaths) {
    EXPECT_TRUE(kindAccepted("Text|Label", "Label"));
    EXPECT_TRUE(kindAccepted("Text|Label", "Text"));
    // The refusal matters as much as the two matches: a helper that accepted everything would pass
    // the lines above.
    EXPECT_FALSE(kindAccepted("Text|Label", "Node"));
    // A tree built by hand, root over a over b. The root gets no name, which shows that paths do
    // not mention it.
    Node* root = Node::create();
    Node* a = Node::create();
    a->setName("a");
    Node* b = Node::create();
    b->setName("b");
    a->addChild(b);
    root->addChild(a);
    EXPECT_EQ(findPath(root, "a/b"), b);
    // b exists, but one level further down. A search through the whole tree would find it, and a
    // table row could then pass with its node under the wrong parent.
    EXPECT_EQ(findPath(root, "b"), nullptr) << "paths go through direct children only";
    step(); // gives the unowned nodes back
}

} // namespace
