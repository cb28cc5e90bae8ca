// The layout loader: node trees and their properties, bad content, timelines on the virtual clock.
#include "layout/CSBLoader.h"
#include "LayoutFixture.h"
#include "scene/Scene.h"
#include "ui/Button.h"

#include <cmath>

namespace {

using namespace ke;
using kt::LayoutTest;

class CSBLoaderTest : public LayoutTest {};

// Depth-first search by name, for checking trees.
Node* findNode(Node* node, const std::string& name) {
    // Lets callers pass on a lookup that failed without checking it first.
    if (!node) {
        return nullptr;
    }
    // The starting node counts too, so searching for the root's own name gives back the root.
    if (node->getName() == name) {
        return node;
    }
    // A child's whole subtree is searched before its next sibling, so of two nodes with the same
    // name the one in the earlier branch wins, even if it lies deeper.
    for (Node* c : node->getChildren()) {
        if (Node* f = findNode(c, name)) {
            return f;
        }
    }
    return nullptr;
}

// Node "a" sets the common fields to values that are neither defaults nor equal in pairs, so
// swapped axes or a dropped field show up. Its child "deep" covers the short forms of scale,
// rotation and colour, and "c" sets nothing but its name.
TEST_F(CSBLoaderTest, EveryCommonPropertyOfAPlainNodeTreeRoundTrips) {
    writeLayout("layer/Props.csb", R"({
      "version": 1,
      "root": {
        "type": "Node", "name": "root", "size": [640, 1136],
        "children": [
          { "name": "a", "tag": 42, "position": [10.5, -20], "anchor": [0.25, 0.75], "size": [30, 40],
            "scale": [2, 0.5], "rotation": [15, -5], "visible": false, "opacity": 128, "color": [10, 20, 30],
            "z": 3, "cascadeOpacity": false, "cascadeColor": false, "unknownField": {"ignored": true},
            "children": [ { "type": "Layer", "name": "deep", "scale": 1.5, "rotation": 90, "color": "#ff8000",
                            "ignoreAnchor": false } ] },
          { "name": "b", "z": -1 },
          { "name": "c" }
        ]
      }
    })");
    Node* root = CSBLoader::createNodeFromFile("layer/Props.csb");
    ASSERT_NE(root, nullptr) << log.dump();
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), Size(640, 1136));
    ASSERT_EQ(root->getChildrenCount(), 3u);
    // Drawing order follows z, then file order.
    EXPECT_EQ(root->getChildren()[0]->getName(), "b");
    // With z values of -1, 0 and 3 the order is b, c, a, although "a" comes first in the file.
    // Index and file position differ, which is why the checks below look children up by name.
    EXPECT_EQ(root->getChildren()[1]->getName(), "c");
    EXPECT_EQ(root->getChildren()[2]->getName(), "a");

    Node* a = root->getChildByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->getTypeName(), "Node");
    EXPECT_EQ(a->getTag(), 42);
    EXPECT_EQ(a->getPosition(), Vec2(10.5f, -20.f));
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(a->getContentSize(), Size(30, 40));
    EXPECT_FLOAT_EQ(a->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(a->getScaleY(), 0.5f);
    // A pair gives the two axes separately, while the single number 90 on "deep" goes to both;
    // scale works the same way.
    EXPECT_FLOAT_EQ(a->getRotationSkewX(), 15.f);
    EXPECT_FLOAT_EQ(a->getRotationSkewY(), -5.f);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getOpacity(), 128);
    EXPECT_EQ(a->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_FALSE(a->isCascadeOpacityEnabled());
    EXPECT_FALSE(a->isCascadeColorEnabled());
    EXPECT_EQ(root->getChildByName("b")->getLocalZOrder(), -1);

    Node* deep = a->getChildByName("deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_STREQ(deep->getTypeName(), "Layer");
    EXPECT_FLOAT_EQ(deep->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(deep->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(deep->getRotationSkewX(), 90.f);
    EXPECT_FLOAT_EQ(deep->getRotationSkewY(), 90.f);
    // "#ff8000" is read as red ff = 255, green 80 = 128 and blue 00 = 0, and has to mean the same
    // as an array of three numbers.
    EXPECT_EQ(deep->getColor(), Color3B(255, 128, 0));
    EXPECT_FALSE(deep->isIgnoreAnchorPointForPosition());
    // Not drawn with cascading off: the parent's opacity does not reach it.
    EXPECT_EQ(deep->getDisplayedOpacity(), 255);
    // The file contains an unknown field, yet nothing is logged: unknown fields are skipped
    // silently, unlike known fields with a bad value.
    EXPECT_EQ(log.count("CSBLoader"), 0) << log.dump();

    // Untouched fields keep the engine's defaults.
    Node* c = root->getChildByName("c");
    EXPECT_EQ(c->getTag(), Node::INVALID_TAG);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->getOpacity(), 255);
}

TEST_F(CSBLoaderTest, AButtonNodeCarriesItsImagesAndStates) {
    writeLayout("layer/Buttons.csb", R"({"root": {"children": [
      {"type": "Button", "name": "button_spin", "normal": "image/b.png", "pressed": "image/b_p.png",
       "disabled": "image/b_d.png", "size": [120, 60], "position": [320, 100], "enabled": false, "zoom": 0.2,
       "children": [{"type": "Node", "name": "text_spin_en"}]},
      {"type": "Button", "name": "button_dim", "bright": false, "swallow": false, "size": [10, 10]}
    ]}})");
    Node* root = CSBLoader::createNodeFromFile("layer/Buttons.csb");
    ASSERT_NE(root, nullptr);
    auto* spin = root->getChildByName<ui::Button*>("button_spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_STREQ(spin->getTypeName(), "Button");
    EXPECT_EQ(spin->getNormalImage(), "image/b.png");
    EXPECT_EQ(spin->getPressedImage(), "image/b_p.png");
    EXPECT_EQ(spin->getDisabledImage(), "image/b_d.png");
    EXPECT_FALSE(spin->isEnabled());
    // The layout gives only a zoom of 0.2 and no separate field for the pressed action, which is
    // nevertheless expected to be on.
    EXPECT_TRUE(spin->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(spin->getZoomScale(), 0.2f);
    EXPECT_EQ(spin->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Disabling is not just a flag: the look of the button has to follow it.
    EXPECT_EQ(spin->getLook(), ui::Button::Look::Disabled);
    // A button's captions are its only children.
    ASSERT_EQ(spin->getChildrenCount(), 1u);
    EXPECT_NE(spin->getChildByName("text_spin_en"), nullptr);

    auto* dim = root->getChildByName<ui::Button*>("button_dim");
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->isEnabled());
    // Being bright and being enabled are independent here: the dimmed button can still be used.
    EXPECT_FALSE(dim->isBright());
    EXPECT_FALSE(dim->isSwallowTouches());
}

// One faulty node together with three pieces of text that have to stand in a single log line.
// Pieces spread over several lines do not count.
struct BadField {
    const char* node;     // the node's JSON
    const char* path;     // its path in the log line
    const char* field;    // the field named in the log line
    const char* expected; // another piece of the log line
};

// The tests with parameters need a class of their own, because a suite run with TEST_P takes its
// rows through WithParamInterface.
class CSBLoaderBadFieldTest : public LayoutTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(CSBLoaderBadFieldTest, IsLoggedWithFileNodePathAndFieldAndTheNodeIsStillBuilt) {
    const BadField& c = GetParam();
    // The faulty node is placed two levels down, so that the path in the message has to name its
    // parents as well. The closing text ends the children and the object of the holder, then those
    // of the root, then the file.
    writeLayout("layer/Bad.csb", std::string(R"({"root": {"name": "root", "children": [{"name": "holder",
        "children": [)") + c.node + "]}]}}");
    Node* root = CSBLoader::createNodeFromFile("layer/Bad.csb");
    ASSERT_NE(root, nullptr) << log.dump();
    Node* holder = root->getChildByName("holder");
    ASSERT_NE(holder, nullptr);
    // A bad field costs only that field. The node itself has to exist, or code that looks up
    // children by name would fail because of a typing error in one value.
    ASSERT_EQ(holder->getChildrenCount(), 1u) << "the node is built anyway";
    bool found = false;
    for (const std::string& m : log.messages()) {
        if (m.find("layer/Bad.csb") != std::string::npos && m.find(c.path) != std::string::npos &&
            m.find(c.field) != std::string::npos && m.find(c.expected) != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found) << "want a line naming the file, '" << c.path << "', '" << c.field << "', '"
                       << c.expected << "'; got:\n"
                       << log.dump();
}

// The rows cover wrong types, wrong lengths, values out of range and short hex colours. The node
// named 7 has no usable name, so its path uses type and position instead: "Node#0" is the first
// child, of type Node. The unknown type Sprite3D is reported as replaced by a plain Node. A 0 for
// "enabled" is refused, since numbers are not taken as true or false.
INSTANTIATE_TEST_SUITE_P(
    Table, CSBLoaderBadFieldTest,
    ::testing::Values(
        BadField{R"({"name": "x", "position": "middle"})", "'root/holder/x'", "'position'", "[x, y]"},
        BadField{R"({"name": "x", "position": [1, 2, 3]})", "'root/holder/x'", "'position'", "[x, y]"},
        BadField{R"({"name": "x", "scale": [1, "big"]})", "'root/holder/x'", "'scale'", "number"},
        BadField{R"({"name": "x", "tag": 1.5})", "'root/holder/x'", "'tag'", "integer"},
        BadField{R"({"name": "x", "visible": "yes"})", "'root/holder/x'", "'visible'", "true or false"},
        BadField{R"({"name": "x", "opacity": 300})", "'root/holder/x'", "'opacity'", "0 to 255"},
        BadField{R"({"name": "x", "color": [255, 0]})", "'root/holder/x'", "'color'", "[r, g, b]"},
        BadField{R"({"name": "x", "color": "#12345"})", "'root/holder/x'", "'color'", "#rrggbb"},
        BadField{R"({"name": "x", "size": [-1, 5]})", "'root/holder/x'", "'size'", "negative"},
        BadField{R"({"name": "x", "name2": 1, "children": {}})", "'root/holder/x'", "'children'", "array"},
        BadField{R"({"name": 7})", "'root/holder/Node#0'", "'name'", "string"},
        BadField{R"({"type": "Sprite3D", "name": "x"})", "'root/holder/x'", "Sprite3D", "plain Node"},
        BadField{R"({"type": 5, "name": "x"})", "'root/holder/x'", "'type'", "string"},
        BadField{R"({"type": "Button", "name": "x", "enabled": 0})", "'root/holder/x'", "'enabled'",
                 "true or false"}));

// An unknown type loses only its type: the node becomes a plain Node but keeps name, position and
// children, so lookups below it still work.
TEST_F(CSBLoaderTest, AnUnknownTypeKeepsItsPropertiesAndChildren) {
    writeLayout("layer/Unknown.csb", R"({"root": {"children": [
      {"type": "Armature", "name": "hero", "position": [5, 6], "children": [{"name": "arm"}]}]}})");
    Node* root = CSBLoader::createNodeFromFile("layer/Unknown.csb");
    ASSERT_NE(root, nullptr);
    Node* hero = root->getChildByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->getTypeName(), "Node");
    EXPECT_EQ(hero->getPosition(), Vec2(5, 6));
    EXPECT_NE(hero->getChildByName("arm"), nullptr);
    EXPECT_EQ(log.count("unknown node type 'Armature'"), 1) << log.dump();
}

// One file that cannot be used as a layout, with a piece of the message it has to produce. The
// label only serves the failure text.
struct BrokenFile {
    const char* label;
    const char* content; // nullptr: no file at all
    const char* expected;
};

class CSBLoaderBrokenFileTest : public LayoutTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(CSBLoaderBrokenFileTest, GivesNullptrAndOneClearLine) {
    const BrokenFile& c = GetParam();
    // An empty string is not the same as nullptr here: it writes a file of length zero, which has
    // to be reported as empty, not as missing.
    if (c.content) {
        writeLayout("layer/Broken.csb", c.content);
    }
    // The three ways of opening a layout have to agree, so a file that checkFile refuses never
    // gives a tree.
    EXPECT_EQ(CSBLoader::createNodeFromFile("layer/Broken.csb"), nullptr);
    EXPECT_EQ(CSBLoader::createNodeWithTimeLineFromFile("layer/Broken.csb", true), nullptr);
    EXPECT_FALSE(CSBLoader::checkFile("layer/Broken.csb"));
    bool found = false;
    for (const std::string& m : log.messages()) {
        // The prefix has to stand at the very start of the message, hence the comparison with 0;
        // the expected piece may follow anywhere after it.
        if (m.find("CSBLoader: layer/Broken.csb: ") == 0 && m.find(c.expected) != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found) << c.label << ": want '" << c.expected << "' in:\n" << log.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CSBLoaderBrokenFileTest,
    ::testing::Values(BrokenFile{"missing", nullptr, "layout file not found"},
                      BrokenFile{"empty", "", "empty"},
                      BrokenFile{"truncated", "{\n  \"root\": {\n    \"name\": \"x\",\n", "line 4, column 1"},
                      BrokenFile{"bad token", "{\"root\": {\n \"name\": nope}}", "line 2, column 11"},
                      BrokenFile{"trailing comma", "{\"root\": {\"a\": 1,}}", "malformed JSON at line 1"},
                      BrokenFile{"not JSON", "\x89PNG\r\n", "malformed JSON"},
                      BrokenFile{"array", "[1, 2]", "JSON object"},
                      BrokenFile{"no root", "{\"nodes\": []}", "no \"root\" node"},
                      BrokenFile{"root not a node", "{\"root\": 3}", "\"root\""}));

// A null and an empty path are refused like a missing file, with a null result.
TEST_F(CSBLoaderTest, ATimelineOfABrokenFileIsNullAndNothingCrashes) {
    EXPECT_EQ(CSBLoader::createTimeLineFromFile("anim/none.csb", false), nullptr);
    EXPECT_EQ(CSBLoader::createNodeFromFile(nullptr), nullptr);
    EXPECT_EQ(CSBLoader::createNodeFromFile(""), nullptr);
    EXPECT_TRUE(log.contains("anim/none.csb"));
}

// --- timelines ------------------------------------------------------------------------------------------

const char* kMoverLayout = R"({
  "root": {"name": "root", "children": [
    {"name": "group", "children": [{"name": "mover"}, {"name": "blinker"}]},
    {"type": "Button", "name": "flag", "normal": "image/a.png", "size": [10, 10]}
  ]},
  "timeline": {"fps": 60, "duration": 60, "tracks": [
    {"target": "mover", "property": "position", "keys": [{"frame": 0, "value": [0, 0]},
                                                         {"frame": 60, "value": [60, 120]}]},
    {"target": "group/mover", "property": "opacity", "keys": [{"frame": 0, "value": 255},
                                                              {"frame": 60, "value": 0}]},
    {"target": "mover", "property": "scale", "keys": [{"frame": 30, "value": 1}, {"frame": 60, "value": [3, 2]}]},
    {"target": "mover", "property": "rotation", "keys": [{"frame": 0, "value": 0}, {"frame": 60, "value": 360}]},
    {"target": "mover", "property": "color", "keys": [{"frame": 0, "value": [0, 0, 0]},
                                                      {"frame": 60, "value": "#ff0000"}]},
    {"target": "blinker", "property": "visible", "keys": [{"frame": 0, "value": true},
                                                          {"frame": 20, "value": false},
                                                          {"frame": 40, "value": true}]},
    {"target": "flag", "property": "image", "keys": [{"frame": 0, "value": "image/a.png"},
                                                     {"frame": 45, "value": "image/b.png"}]},
    {"target": "", "property": "anchor", "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 60, "value": [1, 0.5]}]}
  ]}
})";

// The layout runs 60 frames at 60 per second, and one step moves it by one frame, so step counts
// can be read as frame numbers. Numeric tracks are interpolated between two keys; "visible" and
// "image" keep the value of the last key reached.
TEST_F(CSBLoaderTest, KeyFramesInterpolateOnTheVirtualClockAndStepForVisibilityAndImages) {
    writeLayout("anim/mover.csb", kMoverLayout);
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/mover.csb", false);
    ASSERT_NE(root, nullptr) << log.dump();
    scene->addChild(root);
    // The nodes are looked up by name anywhere in the tree, as the tracks do it; "mover" and
    // "blinker" lie under "group".
    Node* mover = findNode(root, "mover");
    Node* blinker = findNode(root, "blinker");
    auto* flag = dynamic_cast<ui::Button*>(findNode(root, "flag"));
    ASSERT_TRUE(mover && blinker && flag);

    // Frame 0 is shown as soon as the timeline runs.
    EXPECT_EQ(mover->getPosition(), Vec2(0, 0));
    EXPECT_EQ(mover->getOpacity(), 255);
    EXPECT_FLOAT_EQ(mover->getScaleX(), 1.f); // before its first key a track holds that key's value

    // A quarter of the way: position (60, 120) / 4 = (15, 30), opacity 255 * 0.75 = 191.25,
    // rotation 360 / 4 = 90 and red 255 / 4 = 63.75, which is rounded to 64.
    step(15);
    EXPECT_NEAR(mover->getPositionX(), 15.f, 1e-3);
    EXPECT_NEAR(mover->getPositionY(), 30.f, 1e-3);
    EXPECT_NEAR(mover->getOpacity(), 191, 1);
    EXPECT_NEAR(mover->getRotationSkewX(), 90.f, 1e-2);
    EXPECT_EQ(mover->getColor(), Color3B(64, 0, 0));
    EXPECT_TRUE(blinker->isVisible());

    step(15); // frame 30
    EXPECT_NEAR(mover->getPositionX(), 30.f, 1e-3);
    EXPECT_FLOAT_EQ(mover->getScaleX(), 1.f);
    // Hidden from frame 20 until frame 40, with nothing in between.
    EXPECT_FALSE(blinker->isVisible());
    EXPECT_EQ(flag->getNormalImage(), "image/a.png");
    // An empty target means the node the timeline runs on, here the root; its anchor moves from 0
    // to 1 and is half way at frame 30.
    EXPECT_NEAR(root->getAnchorPoint().x, 0.5f, 1e-4);

    step(15); // frame 45
    // Half way between the scale keys at frames 30 and 60: x goes from 1 to 3 and gives 2, y goes
    // from 1 to 2 and gives 1.5. The first key's single number stands for both axes.
    EXPECT_NEAR(mover->getScaleX(), 2.f, 1e-3);
    EXPECT_NEAR(mover->getScaleY(), 1.5f, 1e-3);
    EXPECT_TRUE(blinker->isVisible());
    // A key takes effect on its own frame, so the new image is already there at frame 45 itself.
    EXPECT_EQ(flag->getNormalImage(), "image/b.png");

    step(15); // frame 60: the last frame, exactly its values
    // Compared exactly, without a tolerance: the end must not be left a fraction short by summed
    // frame times.
    EXPECT_EQ(mover->getPosition(), Vec2(60, 120));
    EXPECT_EQ(mover->getOpacity(), 0);
    EXPECT_EQ(mover->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u) << "a timeline that does not loop ends";

    // After the end the nodes keep the values of the last frame and do not jump back to the first.
    step(30);
    EXPECT_EQ(mover->getPosition(), Vec2(60, 120));
}

TEST_F(CSBLoaderTest, ALoopingTimelineWrapsAndCallsBackEveryRound) {
    writeLayout("anim/mover.csb", kMoverLayout);
    // Loads the nodes alone. The timeline is created separately and started by runAction, so it
    // can be set up first, here with a callback.
    Node* root = CSBLoader::createNodeFromFile("anim/mover.csb");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    Timeline* timeline = CSBLoader::createTimeLineFromFile("anim/mover.csb", true);
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(timeline->isLoop());
    EXPECT_EQ(timeline->getDuration(), 60);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    int rounds = 0;
    timeline->setLastFrameCallFunc([&rounds] { ++rounds; });
    root->runAction(timeline);
    Node* mover = findNode(root, "mover");

    step(90); // one round and a half
    // 90 frames are one round of 60 and 30 frames of the next, and the callback comes once for
    // each completed round.
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_NEAR(mover->getPositionX(), 30.f, 1e-2);
    EXPECT_FALSE(timeline->isDone());
    // In total 90 + 30 + 600 = 720 frames have passed, which are 12 rounds of 60. Many rounds in a
    // row also show that the wrap neither loses nor adds frames.
    step(30 + 600);
    EXPECT_EQ(rounds, 12);
    // A looping timeline never finishes by itself, so it is still the one running action.
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);
    EXPECT_NEAR(mover->getPositionX(), 0.f, 1e-2) << "a whole number of rounds lands on the start frame";
}

TEST_F(CSBLoaderTest, ATimelineNotLoopingCallsBackOnceAndIsDone) {
    writeLayout("anim/mover.csb", kMoverLayout);
    Node* root = CSBLoader::createNodeFromFile("anim/mover.csb");
    scene->addChild(root);
    Timeline* timeline = CSBLoader::createTimeLineFromFile("anim/mover.csb", false);
    // The node drops its action when it ends, yet the test still asks the timeline afterwards.
    // This extra reference keeps it alive until the release at the end.
    timeline->retain();
    int rounds = 0;
    timeline->setLastFrameCallFunc([&rounds] { ++rounds; });
    root->runAction(timeline);
    // One frame before the end, to show that the callback does not come early.
    step(59);
    EXPECT_FALSE(timeline->isDone());
    EXPECT_EQ(rounds, 0);
    step(1);
    EXPECT_TRUE(timeline->isDone());
    EXPECT_EQ(rounds, 1);
    // Another 60 frames would be a second round if the timeline were looping after all.
    step(60);
    EXPECT_EQ(rounds, 1);
    timeline->release();
}

// Follows one timeline through its controls. The x position of "mover" equals the frame number in
// this layout, so it serves as the frame counter.
TEST_F(CSBLoaderTest, PauseResumeGotoAndSpeed) {
    writeLayout("anim/mover.csb", kMoverLayout);
    Node* root = CSBLoader::createNodeFromFile("anim/mover.csb");
    scene->addChild(root);
    Node* mover = findNode(root, "mover");
    Timeline* timeline = CSBLoader::createTimeLineFromFile("anim/mover.csb", false);
    root->runAction(timeline);
    step(10);
    timeline->pause();
    EXPECT_FALSE(timeline->isPlaying());
    step(30);
    EXPECT_NEAR(mover->getPositionX(), 10.f, 1e-3);
    // Resuming goes on from frame 10, where it was paused. The 30 steps in between are not made up
    // for, so 10 more steps lead to 20, not 50.
    timeline->resume();
    step(10);
    EXPECT_NEAR(mover->getPositionX(), 20.f, 1e-3);

    timeline->gotoFrameAndPause(45);
    EXPECT_NEAR(mover->getPositionX(), 45.f, 1e-3) << "the frame shows at once";
    step(5);
    EXPECT_NEAR(mover->getPositionX(), 45.f, 1e-3);

    // Plays the range from 20 to 40 over and over, although the timeline was created without
    // looping, and needs no resume after the pause above.
    timeline->gotoFrameAndPlay(20, 40, true);
    timeline->setTimeSpeed(2.f);
    // At double speed 5 steps are 10 frames, so the timeline goes from 20 to 30.
    step(5);
    EXPECT_NEAR(mover->getPositionX(), 30.f, 1e-3);
    // The range is 20 frames long, so 50 goes back by 20 to 30 and not to the start of the whole
    // timeline.
    step(10); // 20 frames further: 50 wraps to 30
    EXPECT_NEAR(mover->getPositionX(), 30.f, 1e-2);
}

// Two nodes share the name "piece". The path reaches the second one, the bare name the first; the
// track without a target is reported while the others go on playing.
TEST_F(CSBLoaderTest, TracksFindNodesByNameAnywhereOrByPathAndAMissingTargetIsLogged) {
    writeLayout("anim/cover.csb", R"({
      "root": {"name": "cover", "children": [{"name": "parts0", "children": [{"name": "piece"}]},
                                             {"name": "parts1", "children": [{"name": "piece"}]}]},
      "timeline": {"duration": 10, "tracks": [
        {"target": "parts1/piece", "property": "position", "keys": [{"frame": 0, "value": [7, 7]}]},
        {"target": "piece", "property": "position", "keys": [{"frame": 0, "value": [3, 3]}]},
        {"target": "ghost", "property": "opacity", "keys": [{"frame": 0, "value": 0}]}
      ]}})");
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/cover.csb", false);
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    // Tracks with a single key hold its value for the whole timeline, so one step is enough.
    step();
    EXPECT_EQ(root->getChildByName("parts0")->getChildByName("piece")->getPosition(), Vec2(3, 3))
        << "a bare name is the first match, depth first";
    EXPECT_EQ(root->getChildByName("parts1")->getChildByName("piece")->getPosition(), Vec2(7, 7));
    // Exactly one line: the missing target must not be reported again on each frame.
    EXPECT_EQ(log.count("timeline track 'ghost'"), 1) << log.dump();
}

// The track has an empty target, so it moves whichever node runs it. That lets two plain nodes,
// which were not built from this layout, share the timeline.
TEST_F(CSBLoaderTest, OneTimelineAndItsCopiesRunOnSeveralTrees) {
    writeLayout("anim/parts.csb", R"({"root": {"name": "p"},
      "timeline": {"duration": 30, "tracks": [
        {"target": "", "property": "position", "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 30, "value": [30, 0]}]}
      ]}})");
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Timeline* timeline = CSBLoader::createTimeLineFromFile("anim/parts.csb", false);
    ASSERT_NE(timeline, nullptr);
    a->runAction(timeline);
    step(10);
    // A running timeline belongs to one node, so the second one gets a copy. The copy is made at
    // frame 10 and is therefore at frame 20 after 10 steps, level with the original.
    b->runAction(timeline->clone()); // the copy starts where the original stood when copied
    step(10);
    EXPECT_NEAR(a->getPositionX(), 20.f, 1e-3);
    EXPECT_NEAR(b->getPositionX(), 20.f, 1e-3);
    step(10);
    EXPECT_NEAR(a->getPositionX(), 30.f, 1e-3);
    EXPECT_NEAR(b->getPositionX(), 30.f, 1e-3);
    step(10);
    EXPECT_NEAR(b->getPositionX(), 30.f, 1e-3);
    // Both have ended: neither the original nor the copy loops.
    EXPECT_EQ(a->getNumberOfRunningActions() + b->getNumberOfRunningActions(), 0u);
}

// The "ease" of a key shapes the segment that starts at it, not the one that leads up to it.
TEST_F(CSBLoaderTest, EasedAndSteppedSegments) {
    writeLayout("anim/ease.csb", R"({"root": {"children": [{"name": "n"}]},
      "timeline": {"tracks": [
        {"target": "n", "property": "position",
         "keys": [{"frame": 0, "value": [0, 0], "ease": "in"}, {"frame": 10, "value": [100, 0], "ease": "step"},
                  {"frame": 20, "value": [200, 0]}]}
      ]}})");
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/ease.csb", false);
    scene->addChild(root);
    Node* n = root->getChildByName("n");
    // Half way through the eased segment the value is a quarter of the way: 0.5 * 0.5 * 100 = 25,
    // where a linear track would give 50.
    step(5);
    EXPECT_NEAR(n->getPositionX(), 25.f, 1e-2);
    step(10); // frame 15: the stepped segment holds frame 10's value
    EXPECT_NEAR(n->getPositionX(), 100.f, 1e-3);
    step(5);
    // At frame 20 the value jumps from 100 to 200 in one go, because the stepped segment ends
    // there.
    EXPECT_NEAR(n->getPositionX(), 200.f, 1e-3);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0u) << "no duration given: the last key ends it";
}

// The file mixes a bad fps, an unknown property, a key with a bad value, a key with a bad frame
// and an entry that is not an object. Each costs only itself, so the timeline is still created.
TEST_F(CSBLoaderTest, BadTimelineEntriesAreLoggedAndSkipped) {
    writeLayout("anim/badtl.csb", R"({"root": {"children": [{"name": "n"}]},
      "timeline": {"fps": -3, "duration": 20, "tracks": [
        {"target": "n", "property": "wobble", "keys": []},
        {"target": "n", "property": "position", "keys": [{"frame": 0, "value": 5},
                                                         {"frame": 20, "value": [20, 0]}]},
        {"target": "n", "property": "opacity", "keys": [{"frame": "x", "value": 5}]},
        "junk"
      ]}})");
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/badtl.csb", false);
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    // The rejected fps of -3 is replaced by a usable rate, and 20 steps reach the last frame.
    step(20);
    // The first key of this track was dropped because 5 is not a pair. The key at frame 20
    // remains, and with it the final position.
    EXPECT_EQ(root->getChildByName("n")->getPosition(), Vec2(20, 0)) << "the good key still plays";
    EXPECT_TRUE(log.contains("'fps'"));
    EXPECT_TRUE(log.contains("'property'"));
    EXPECT_TRUE(log.contains("key 0: field 'value': must be [x, y]"));
    EXPECT_TRUE(log.contains("key 0: field 'frame'"));
    // An entry without a usable target is named by its position in the list, counted from 0.
    EXPECT_TRUE(log.contains("track 3"));
}

// A layout without animation still gives a timeline object for both loop settings, so callers can
// run it and need not treat still layouts as a special case.
TEST_F(CSBLoaderTest, AFileWithoutTimelineGivesAnEmptyTimeline) {
    writeLayout("layer/Still.csb", R"({"root": {"name": "still"}})");
    Timeline* once = CSBLoader::createTimeLineFromFile("layer/Still.csb", false);
    Timeline* loop = CSBLoader::createTimeLineFromFile("layer/Still.csb", true);
    ASSERT_TRUE(once && loop);
    Node* root = CSBLoader::createNodeFromFile("layer/Still.csb");
    scene->addChild(root);
    root->runAction(once);
    root->runAction(loop);
    step(3);
    // The timeline that does not loop has to be gone by now. Whether the empty looping one stays
    // is left open, so 0 and 1 are both accepted.
    EXPECT_LE(root->getNumberOfRunningActions(), 1u);
}

} // namespace

namespace {

using namespace ke;

// These tests check who outlives whom, not which values are shown: nodes disappear while a
// timeline still has tracks for them.
class TimelineLifetimeTest : public kt::LayoutTest {};

TEST_F(TimelineLifetimeTest, ANodeRemovedWhileItsTrackPlaysIsNoDanglingTarget) {
    writeLayout("anim/mover.csb", kMoverLayout);
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/mover.csb", true);
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    step(10);
    // Two of the animated nodes leave the tree in the middle of a round. The tracks for them must
    // not touch freed nodes afterwards.
    root->getChildByName("group")->removeAllChildren(); // "mover" and "blinker" go
    // Two full rounds, so the playback passes the keys of the removed nodes again, wrap included.
    step(120);
    // The tracks of the root and of "flag" still have their nodes, so the timeline goes on
    // running.
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u);
    // The scene held the tree, so root must not be used after this line. The last steps would
    // crash or trip a memory checker if the timeline were still being run on it.
    root->removeFromParent(); // and the timeline with it
    step(2);
}

} // namespace
