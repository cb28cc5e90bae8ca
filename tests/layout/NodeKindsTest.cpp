// The layout loader builds every kind of node with its own properties: sprites, colour layers, labels of
// both kinds, text widgets, text fields, buttons, clipping nodes, particle systems.
#include "LayoutFixture.h"
#include "layout/CSBLoader.h"
#include "render/ClippingNode.h"
#include "render/Image.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace {

using namespace ke;

// Each test hands load() a list of JSON nodes and checks the typed children the loader made of
// them. SetUp writes the picture and the bitmap font those layouts refer to, so the paths resolve
// through the temp dir, which the base fixture puts first in the search order.
class NodeKindsTest : public kt::LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // 40 by 20 differs from every "size" the layouts below give, so a size check tells whether
        // the image or the layout decided.
        png("image/t.png", 40, 20);
        png("fonts/t_0.png", 16, 16);
        // The font has a single glyph, character 49, which is the digit 1, with an advance of 6.
        // Text set in it must be made of ones, and its width is then exact: "1" measures 6 and
        // "111" measures 18.
        writeLayout("fonts/t.fnt",
                    "info face=\"t\" size=10\n"
                    "common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\n"
                    "page id=0 file=\"t_0.png\"\n"
                    "chars count=1\n"
                    "char id=49 x=0 y=0 width=5 height=8 xoffset=0 yoffset=0 xadvance=6 page=0 "
                    "chnl=15\n");
    }
    // Writes an opaque white picture of w by h pixels. The empty writeLayout() comes first because
    // it creates the folder; writePNG() then writes the real picture to the same path. A failed
    // ASSERT here only returns from this helper, so the test goes on.
    void png(const std::string& rel, int w, int h) {
        writeLayout(rel, "");
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        std::string error;
        ASSERT_TRUE(writePNG(dir->file(rel), image, error)) << error;
    }
    // Takes one or more JSON objects separated by commas and splices them into the children array
    // of a root node. A failure is an EXPECT because ASSERT cannot be used in a function that
    // returns a value, so each caller asserts the pointer again before using it. Every call
    // overwrites the same file.
    Node* load(const std::string& nodes) {
        writeLayout("layer/Kinds.csb", "{\"root\": {\"name\": \"root\", \"children\": [" + nodes + "]}}");
        Node* root = CSBLoader::createNodeFromFile("layer/Kinds.csb");
        EXPECT_NE(root, nullptr) << log.dump();
        return root;
    }
};

TEST_F(NodeKindsTest, Sprites) {
    // The first sprite asks for size [1, 1] but has a loadable image, the second has a size and an
    // image that does not exist, and the third has neither. All three must come back as sprites.
    Node* root = load(R"(
      {"type": "Sprite", "name": "spin_round", "image": "image/t.png", "size": [1, 1], "flipX": true,
       "blend": "additive", "anchor": [0, 1], "position": [320, 568]},
      {"type": "Sprite", "name": "broken", "image": "image/missing.png", "size": [30, 30]},
      {"type": "Sprite", "name": "empty"})");
    ASSERT_NE(root, nullptr);
    auto* s = root->getChildByName<Sprite*>("spin_round");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getImagePath(), "image/t.png");
    EXPECT_EQ(s->getContentSize(), Size(40, 20)) << "the image decides a sprite's size";
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_EQ(s->getBlendMode(), BlendMode::Additive);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(s->getPosition(), Vec2(320, 568));

    // A missing image must not cost the node itself: it keeps its name and type, and the log names
    // it by its path from the root, so the layout entry can be found.
    auto* broken = root->getChildByName<Sprite*>("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getContentSize(), Size(30, 30)) << "no image: the layout's size stands";
    EXPECT_TRUE(log.contains("node 'root/broken': image 'image/missing.png' could not be loaded"))
        << log.dump();
    EXPECT_NE(root->getChildByName<Sprite*>("empty"), nullptr);
}

TEST_F(NodeKindsTest, ColourLayers) {
    // Colour has three components and opacity is a key of its own, so the two are checked
    // separately.
    Node* root = load(R"({"type": "LayerColor", "name": "veil", "color": [10, 20, 30], "opacity": 200,
                          "size": [300, 400]})");
    ASSERT_NE(root, nullptr);
    auto* veil = root->getChildByName<LayerColor*>("veil");
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(veil->getOpacity(), 200);
    EXPECT_EQ(veil->getContentSize(), Size(300, 400));
}

TEST_F(NodeKindsTest, SystemAndBitmapFontLabels) {
    // Both label types arrive as the same class, Label, and only isBMFont() tells them apart. The
    // outline colour is given as an array and the shadow colour as a hex string, so both spellings
    // pass through the loader here.
    Node* root = load(R"(
      {"type": "Label", "name": "label_percent", "text": "0%", "font": "Arail", "fontSize": 40,
       "textColor": [255, 224, 107, 255], "align": "center", "valign": "center", "dimensions": [200, 60],
       "outline": {"color": [0, 0, 0, 255], "width": 2}, "shadow": {"color": "#000000", "offset": [2, -2]}},
      {"type": "BMFontLabel", "name": "label_win", "font": "fonts/t.fnt", "text": "111", "align": "right"})");
    ASSERT_NE(root, nullptr);
    auto* l = root->getChildByName<Label*>("label_percent");
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isBMFont());
    EXPECT_EQ(l->getString(), "0%");
    // The name is compared just as the layout wrote it; this says nothing about which font draws
    // the text.
    EXPECT_EQ(l->getSystemFontName(), "Arail");
    EXPECT_FLOAT_EQ(l->getSystemFontSize(), 40.f);
    EXPECT_EQ(l->getTextColor(), Color4B(255, 224, 107, 255));
    EXPECT_EQ(l->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(l->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(l->getDimensions(), Size(200, 60));
    EXPECT_EQ(l->getOutlineWidth(), 2);
    EXPECT_TRUE(l->isShadowEnabled());

    auto* bm = root->getChildByName<Label*>("label_win");
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(bm->isBMFont());
    EXPECT_EQ(bm->getBMFontFilePath(), "fonts/t.fnt");
    EXPECT_EQ(bm->getString(), "111");
    EXPECT_EQ(bm->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_FLOAT_EQ(bm->getContentSize().width, 18.f) << "three glyphs of advance 6";
}

TEST_F(NodeKindsTest, TextWidgets) {
    // Both nodes have type Text; the "font" value decides the kind. A .fnt path makes the second
    // one a bitmap text, while the plain name leaves the first on a system font.
    Node* root = load(R"(
      {"type": "Text", "name": "text_time", "text": "00:00:30", "font": "Arail", "fontSize": 28,
       "textColor": "#ff0000ff", "align": "right", "position": [100, 200]},
      {"type": "Text", "name": "label_money", "text": "1", "font": "fonts/t.fnt"})");
    ASSERT_NE(root, nullptr);
    auto* t = root->getChildByName<ui::Text*>("text_time");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getString(), "00:00:30");
    EXPECT_EQ(t->getFontName(), "Arail");
    EXPECT_FLOAT_EQ(t->getFontSize(), 28.f);
    // The eight hex digits "#ff0000ff" must give red 255, green 0, blue 0 and alpha 255.
    EXPECT_EQ(t->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    // The width of system text depends on the font in use, so it is only required to be positive,
    // unlike the exact 6 of the bitmap text below.
    EXPECT_GT(t->getContentSize().width, 0.f);
    EXPECT_EQ(t->getPosition(), Vec2(100, 200));
    EXPECT_FALSE(t->isTouchEnabled());

    auto* bm = root->getChildByName<ui::Text*>("label_money");
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(bm->isBitmapFont());
    EXPECT_EQ(bm->getContentSize().width, 6.f);
}

TEST_F(NodeKindsTest, TextFields) {
    // The field is nested in a plain node, so this also covers children of children and has to
    // look the field up in two steps.
    Node* root = load(R"({"type": "Node", "name": "node_input", "children": [
      {"type": "TextField", "name": "input_name", "placeholder": "name", "font": "Arail", "fontSize": 30,
       "size": [300, 50], "align": "center", "valign": "top", "maxLength": 12, "textColor": [1, 2, 3, 255],
       "placeholderColor": [9, 9, 9, 255]}]})");
    ASSERT_NE(root, nullptr);
    auto* f = root->getChildByName("node_input")->getChildByName<ui::TextField*>("input_name");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getPlaceHolder(), "name");
    // The placeholder must not end up as the field's text, which would then count as typed input.
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(f->getContentSize(), Size(300, 50));
    EXPECT_EQ(f->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(f->getTextVerticalAlignment(), TextVAlignment::TOP);
    // The layout has no separate switch for the limit: giving maxLength 12 both turns it on and
    // sets it.
    EXPECT_TRUE(f->isMaxLengthEnabled());
    EXPECT_EQ(f->getMaxLength(), 12u);
    EXPECT_EQ(f->getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(f->getPlaceHolderColor(), Color4B(9, 9, 9, 255));
    EXPECT_FLOAT_EQ(f->getFontSize(), 30.f);
}

TEST_F(NodeKindsTest, ButtonsTakeTheirSizeFromTheNormalImage) {
    // The layout's [5, 5] has to lose to the 40 by 20 of the normal image, as it does for sprites.
    Node* root = load(R"({"type": "Button", "name": "button_ok", "normal": "image/t.png", "size": [5, 5]})");
    ASSERT_NE(root, nullptr);
    auto* b = root->getChildByName<ui::Button*>("button_ok");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->hasNormalImage());
    EXPECT_EQ(b->getContentSize(), Size(40, 20));
}

TEST_F(NodeKindsTest, ClippingNodesWithTheirStencil) {
    // The stencil has its own key beside "children" and is built by the same rules as other nodes,
    // with name, image and position. Only "cell" may be counted as a child.
    Node* root = load(R"({"type": "ClippingNode", "name": "reel", "alphaThreshold": 0.1, "inverted": true,
      "stencil": {"type": "Sprite", "name": "mask", "image": "image/t.png", "position": [5, 6]},
      "children": [{"type": "Sprite", "name": "cell", "image": "image/t.png"}]})");
    ASSERT_NE(root, nullptr);
    auto* clip = root->getChildByName<ClippingNode*>("reel");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.1f);
    EXPECT_TRUE(clip->isInverted());
    ASSERT_NE(clip->getStencil(), nullptr);
    EXPECT_EQ(clip->getStencil()->getName(), "mask");
    EXPECT_EQ(clip->getStencil()->getPosition(), Vec2(5, 6));
    EXPECT_EQ(clip->getChildrenCount(), 1u) << "the stencil is not a child";
    EXPECT_NE(clip->getChildByName("cell"), nullptr);
}

TEST_F(NodeKindsTest, AParticleSystemWithoutItsFileIsAPlainNodeAndLogged) {
    // Two ways to lack a file: "fx" names one that does not exist, and "fx2" names none. Each
    // leaves its own message in the log, the first with the path and the second asking for the
    // key.
    Node* root = load(R"({"type": "ParticleSystem", "name": "fx", "file": "particle/none.plist"},
                         {"type": "ParticleSystem", "name": "fx2"})");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByName("fx"), nullptr);
    // The type name is compared because a lookup by name alone would also succeed for a particle
    // system.
    EXPECT_STREQ(root->getChildByName("fx")->getTypeName(), "Node");
    EXPECT_TRUE(log.contains("particle/none.plist")) << log.dump();
    EXPECT_TRUE(log.contains("needs a \"file\"")) << log.dump();
}

TEST_F(NodeKindsTest, ATimelineSwitchesASpritesImage) {
    // The second picture has another size, 10 by 10, so the switch shows in the content size as
    // well as in the path.
    png("image/u.png", 10, 10);
    writeLayout("anim/img.csb",
                R"({"root": {"children": [{"type": "Sprite", "name": "s", "image": "image/t.png"}]},
      "timeline": {"duration": 10, "tracks": [{"target": "s", "property": "image",
        "keys": [{"frame": 0, "value": "image/t.png"}, {"frame": 5, "value": "image/u.png"}]}]}})");
    Node* root = CSBLoader::createNodeWithTimeLineFromFile("anim/img.csb", false);
    ASSERT_NE(root, nullptr);
    // The tree joins the running scene before any frame is stepped, so that stepping reaches its
    // timeline. Five steps bring it to the key at frame 5.
    scene->addChild(root);
    auto* s = root->getChildByName<Sprite*>("s");
    step(5);
    EXPECT_EQ(s->getImagePath(), "image/u.png");
    EXPECT_EQ(s->getContentSize(), Size(10, 10));
}

} // namespace
