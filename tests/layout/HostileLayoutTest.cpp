// The layout loader against hostile files: numbers beyond the range of a double, documents and node trees
// nested far too deep, numbers that do not fit the field they are read into. Nothing may crash; each file
// gives one clear line naming it.
#include "LayoutFixture.h"
#include "layout/CSBLoader.h"
#include "render/ClippingNode.h"

#include <string>

namespace {

using namespace ke;
using kt::LayoutTest;

std::string repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// `levels` nodes, each the only child of the one before.
std::string nodeChain(int levels) {
    return "{\"root\": " + repeat("{\"name\": \"n\", \"children\": [", levels - 1) + "{\"name\": \"n\"}" +
           repeat("]}", levels - 1) + "}";
}

struct HostileFile {
    const char* label;
    std::string content;
    const char* expected; // in a line starting "CSBLoader: layer/Hostile.csb: "
};

void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.label;
}

class HostileLayoutTest : public LayoutTest, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileLayoutTest, GivesNoNodeAndOneLineNamingTheFile) {
    const HostileFile& c = GetParam();
    writeLayout("layer/Hostile.csb", c.content);
    EXPECT_EQ(CSBLoader::createNodeFromFile("layer/Hostile.csb"), nullptr);
    EXPECT_EQ(CSBLoader::createNodeWithTimeLineFromFile("layer/Hostile.csb", true), nullptr);
    EXPECT_EQ(CSBLoader::createTimeLineFromFile("layer/Hostile.csb", false), nullptr);
    EXPECT_FALSE(CSBLoader::checkFile("layer/Hostile.csb"));
    EXPECT_EQ(CSBLoader::createNodeFromString(c.content, "layer/Hostile.csb"), nullptr);
    int lines = 0;
    for (const std::string& m : log.messages()) {
        if (m.find("CSBLoader: layer/Hostile.csb: ") == 0 && m.find(c.expected) != std::string::npos) {
            ++lines;
        }
    }
    EXPECT_EQ(lines, 5) << c.label << ": want one line with '" << c.expected << "' per load in:\n"
                        << log.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileLayoutTest,
    ::testing::Values(
        // Numbers the JSON library refuses to hold: a clear error at their place, not an exception.
        HostileFile{"opacity beyond double range", R"({"root": {"name": "x", "opacity": 1e400}})",
                    "malformed JSON at line 1, column 35: number overflow parsing '1e400'"},
        HostileFile{"negative key value beyond range",
                    "{\"root\": {},\n \"timeline\": {\"tracks\": [{\"target\": \"\", \"property\": "
                    "\"opacity\",\n  \"keys\": [{\"frame\": 0, \"value\": -1e999}]}]}}",
                    "malformed JSON at line 3, column 34: number overflow parsing '-1e999'"},
        // Nesting: refused while parsing, before anything walks the tree.
        HostileFile{"20 000 nested nodes", nodeChain(20000), "JSON nested deeper than 200 levels"},
        HostileFile{"20 000 nested arrays in a field nobody reads",
                    "{\"root\": {\"notes\": " + repeat("[", 20000) + repeat("]", 20000) + "}}",
                    "JSON nested deeper than 200 levels"},
        HostileFile{"20 000 nested objects in the timeline",
                    "{\"root\": {}, \"timeline\": " + repeat("{\"a\": ", 20000) + "1" + repeat("}", 20000) +
                        "}",
                    "JSON nested deeper than 200 levels"},
        HostileFile{"201 levels, one past the limit",
                    "{\"root\": {\"x\": " + repeat("[", 199) + repeat("]", 199) + "}}",
                    "JSON nested deeper than 200 levels"},
        HostileFile{"deep and cut off", "{\"root\": " + repeat("{\"children\": [", 5000), "CSBLoader"}));

TEST_F(LayoutTest, NestingUpToTheLimitStillLoads) {
    // 200 levels of JSON: the document, "root" and 198 arrays.
    std::string text = "{\"root\": {\"x\": " + repeat("[", 198) + repeat("]", 198) + "}}";
    EXPECT_NE(CSBLoader::createNodeFromString(text, "layer/Deep.csb"), nullptr) << log.dump();
    EXPECT_EQ(log.count("CSBLoader"), 0) << log.dump();
}

int treeDepth(Node* node) {
    int deepest = 0;
    for (Node* child : node->getChildren()) {
        deepest = std::max(deepest, treeDepth(child));
    }
    return deepest + 1;
}

TEST_F(LayoutTest, NodesNestedPastTheLimitAreLeftOutWithOneLine) {
    // 70 nodes deep is within the JSON limit (141 levels) but past the node limit.
    Node* root = CSBLoader::createNodeFromString(nodeChain(70), "layer/DeepNodes.csb");
    ASSERT_NE(root, nullptr) << log.dump();
    EXPECT_EQ(treeDepth(root), CSBLoader::kMaxNodeDepth);
    EXPECT_EQ(log.count("CSBLoader: layer/DeepNodes.csb: node '"), 1) << log.dump();
    EXPECT_EQ(log.count("nested deeper than 64 levels"), 1) << log.dump();

    // Exactly at the limit nothing is left out.
    log.clear();
    root = CSBLoader::createNodeFromString(nodeChain(CSBLoader::kMaxNodeDepth), "layer/DeepNodes.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(treeDepth(root), CSBLoader::kMaxNodeDepth);
    EXPECT_EQ(log.count("CSBLoader"), 0) << log.dump();
}

TEST_F(LayoutTest, StencilsCountAsANestingLevel) {
    // Clipping nodes whose stencil is a clipping node, 70 deep: the chain stops at the limit.
    std::string text = "{\"root\": " + repeat("{\"type\": \"ClippingNode\", \"stencil\": ", 69) +
                       "{\"name\": \"last\"}" + repeat("}", 69) + "}";
    Node* root = CSBLoader::createNodeFromString(text, "layer/Stencils.csb");
    ASSERT_NE(root, nullptr) << log.dump();
    int depth = 1;
    for (auto* clip = dynamic_cast<ClippingNode*>(root); clip && clip->getStencil();
         clip = dynamic_cast<ClippingNode*>(clip->getStencil())) {
        ++depth;
    }
    EXPECT_EQ(depth, CSBLoader::kMaxNodeDepth);
    EXPECT_EQ(log.count("nested deeper than 64 levels"), 1) << log.dump();
}

// Numbers that are valid JSON but do not fit the field: logged with file, node and field, node built.
struct UnfitNumber {
    const char* node;
    const char* field;
    const char* expected;
};

class UnfitNumberTest : public LayoutTest, public ::testing::WithParamInterface<UnfitNumber> {};

TEST_P(UnfitNumberTest, IsLoggedAndTheNodeKeepsItsDefault) {
    const UnfitNumber& c = GetParam();
    Node* root = CSBLoader::createNodeFromString(
        std::string("{\"root\": {\"name\": \"root\", \"children\": [") + c.node + "]}}", "layer/Unfit.csb");
    ASSERT_NE(root, nullptr) << log.dump();
    Node* x = root->getChildByName("x");
    ASSERT_NE(x, nullptr) << "the node is built anyway";
    EXPECT_EQ(x->getTag(), Node::INVALID_TAG);
    EXPECT_EQ(x->getLocalZOrder(), 0);
    EXPECT_EQ(x->getPosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(x->getScaleX(), 1.f);
    bool found = false;
    for (const std::string& m : log.messages()) {
        found =
            found ||
            (m.find("CSBLoader: layer/Unfit.csb: node 'root/x': field '" + std::string(c.field) + "'") == 0 &&
             m.find(c.expected) != std::string::npos);
    }
    EXPECT_TRUE(found) << log.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnfitNumberTest,
    ::testing::Values(
        // A 64-bit unsigned value once wrapped round to -1.
        UnfitNumber{R"({"name": "x", "tag": 18446744073709551615})", "tag", "must be an integer"},
        UnfitNumber{R"({"name": "x", "tag": 9223372036854775808})", "tag", "must be an integer"},
        UnfitNumber{R"({"name": "x", "z": -2147483649})", "z", "must be an integer"},
        // Doubles beyond the range of a float.
        UnfitNumber{R"({"name": "x", "position": [1e300, 0]})", "position", "[x, y]"},
        UnfitNumber{R"({"name": "x", "scale": -4e38})", "scale", "number or [x, y]"},
        UnfitNumber{R"({"name": "x", "color": [18446744073709551615, 0, 0]})", "color", "[r, g, b]"}));

TEST_F(LayoutTest, TimelineNumbersBeyondAFloatAreSkippedWithTheirKey) {
    Timeline* t = CSBLoader::createTimeLineFromString(
        R"({"root": {}, "timeline": {"fps": 1e300, "duration": 18446744073709551615, "tracks": [
            {"target": "", "property": "position", "keys": [{"frame": 1e300, "value": [0, 0]},
                                                          {"frame": 0, "value": [3e38, 1e39]},
                                                          {"frame": 5, "value": [1, 2]}]}]}})",
        "anim/Unfit.csb", false);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getFramesPerSecond(), 60.f);
    EXPECT_EQ(t->getDuration(), 5) << "the one good key ends it";
    ASSERT_EQ(t->getData()->tracks.size(), 1u);
    EXPECT_EQ(t->getData()->tracks[0].keys.size(), 1u);
    EXPECT_TRUE(log.contains("'fps'"));
    EXPECT_TRUE(log.contains("'duration'"));
    EXPECT_TRUE(log.contains("key 0: field 'frame'"));
    EXPECT_TRUE(log.contains("key 1: field 'value'"));
}

} // namespace
