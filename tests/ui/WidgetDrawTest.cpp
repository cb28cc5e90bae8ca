// What the widgets hand the renderer: a button draws the image of its current look where the button is,
// tinted by the opacity and colour that reach it; its captions draw over it; text draws its letters.
#include "EngineTest.h"
#include "action/Actions.h"
#include "render/Image.h"
#include "render/Renderer.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace {

using namespace ke;

// Checks what widgets draw by putting a recording renderer in place of a real one. The fixture
// hands it to the Director, a test builds widgets under the scene and calls step(), and the quads
// of that frame can then be read from draws in drawing order. The list holds one frame only, so
// each change to a widget needs another step() before it shows.
class RecordingRenderer : public Renderer {
public:
    // The quad is copied and stays readable after drawQuads returns; the texture is a borrowed
    // pointer, compared by identity.
    struct Draw {
        Texture2D* texture;
        Quad quad;
    };
    // Clearing at the start of a frame, not at its end, leaves the last frame's quads for the test
    // to read.
    void beginFrame() override { draws.clear(); }
    void endFrame() override {}
    // One entry per quad, not per call: a batch of two letters adds two to draws.size().
    void drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode) override {
        for (std::size_t i = 0; i < count; ++i) {
            draws.push_back({texture, quads[i]});
        }
    }
    // Triangles are not recorded, so the counts in these tests cover quads alone.
    void drawTriangles(Texture2D*, const Vertex*, std::size_t, const uint16_t*, std::size_t,
                       BlendMode) override {}
    RenderStats getLastFrameStats() const override { return {}; }
    std::vector<Draw> draws;
};

class WidgetDrawTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Director::getInstance()->setRenderer(&renderer);
    }
    void TearDown() override {
        // The renderer is a member of the fixture and is destroyed with it, so the Director must
        // let go of the pointer first.
        Director::getInstance()->setRenderer(nullptr);
        EngineTest::TearDown();
        TextureCache::getInstance()->removeAllTextures();
    }
    std::string png(const std::string& name, int w, int h) {
        Image image;
        image.width = w;
        image.height = h;
        // Every byte is 255, which makes the picture opaque white. The cast comes first so that
        // the whole product is computed as size_t.
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(writePNG(dir->file(name), image, error)) << error;
        return dir->file(name);
    }
    Texture2D* texture(const std::string& path) { return TextureCache::getInstance()->addImage(path); }
    RecordingRenderer renderer;
};

TEST_F(WidgetDrawTest, AButtonDrawsTheImageOfItsLookAtItsPlaceUnderItsCaptions) {
    std::string normal = png("n.png", 40, 20), pressed = png("p.png", 40, 20);
    auto* b = ui::Button::create(normal, pressed);
    b->setPosition(100, 200); // box 80..120 x 190..210
    auto* caption = Sprite::create(png("c.png", 10, 10));
    // Relative to the button's own corner: (20, 10) is the middle of its 40 x 20 box.
    caption->setPosition(20, 10);
    b->addChild(caption);
    scene->addChild(b);
    step();
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].texture, texture(normal));
    EXPECT_FLOAT_EQ(renderer.draws[0].quad.bl.x, 80.f);
    EXPECT_FLOAT_EQ(renderer.draws[0].quad.bl.y, 190.f);
    EXPECT_FLOAT_EQ(renderer.draws[0].quad.tr.x, 120.f);
    EXPECT_EQ(renderer.draws[1].texture, texture(dir->file("c.png"))) << "captions over the image";

    run.touchDown(Vec2(100, 200));
    step();
    EXPECT_EQ(renderer.draws[0].texture, texture(pressed));
    run.touchUp(Vec2(100, 200));
    step();
    EXPECT_EQ(renderer.draws[0].texture, texture(normal));
}

TEST_F(WidgetDrawTest, AButtonsImageTakesTheCascadedOpacityAndColourAndGreysWhenDisabled) {
    Node* parent = Node::create();
    parent->setOpacity(128);
    scene->addChild(parent);
    auto* b = ui::Button::create(png("n.png", 8, 8));
    parent->addChild(b);
    b->setColor(Color3B(200, 100, 50));
    step();
    ASSERT_EQ(renderer.draws.size(), 1u);
    const Vertex& v = renderer.draws[0].quad.bl;
    EXPECT_EQ(v.a, 128);
    EXPECT_EQ(v.r, 200);
    EXPECT_EQ(v.g, 100);
    b->setEnabled(false);
    step();
    ASSERT_EQ(renderer.draws.size(), 1u);
    // Red falls from 200 to 100 although the button's colour was not set again.
    EXPECT_EQ(renderer.draws[0].quad.bl.r, 100) << "no disabled image: the normal one, greyed";
}

TEST_F(WidgetDrawTest, AFadingButtonDrawsAtTheOpacityItHasReachedEveryFrame) {
    auto* b = ui::Button::create(png("n.png", 8, 8));
    scene->addChild(b);
    b->runAction(FadeTo::create(0.5f, 0));
    // At frame 29 of 30 about 255 / 30 = 8 of the opacity is left, so there is still one quad to
    // read.
    for (int frame = 1; frame <= 29; ++frame) { // the last frames draw nothing: it is gone
        step();
        ASSERT_EQ(renderer.draws.size(), 1u) << "frame " << frame;
        ASSERT_EQ(renderer.draws[0].quad.bl.a, b->getDisplayedOpacity()) << "frame " << frame;
    }
}

TEST_F(WidgetDrawTest, ZoomOnPressGrowsThePicture) {
    auto* b = ui::Button::create(png("n.png", 40, 20));
    b->setPosition(100, 200);
    b->setPressedActionEnabled(true);
    // The scale is an increase on top of 1: 40 x (1 + 0.5) gives the width of 60 checked below,
    // while the content size stays 40 x 20.
    b->setZoomScale(0.5f);
    scene->addChild(b);
    run.touchDown(Vec2(100, 200));
    step();
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_FLOAT_EQ(renderer.draws[0].quad.tr.x - renderer.draws[0].quad.bl.x, 60.f);
    EXPECT_EQ(b->getContentSize(), Size(40, 20));
    run.touchUp(Vec2(100, 200));
}

TEST_F(WidgetDrawTest, TextAndTextFieldsDrawTheirLetters) {
    auto* text = ui::Text::create("Hi", "Arail", 30);
    text->setPosition(300, 300);
    scene->addChild(text);
    auto* field = ui::TextField::create("name", "Arail", 30);
    field->setPosition(300, 600);
    scene->addChild(field);
    step();
    ASSERT_GE(renderer.draws.size(), 6u) << "two letters and four of the placeholder";
    for (const auto& d : renderer.draws) {
        EXPECT_NE(d.texture, nullptr);
        // Together the two bounds ask that each letter overlaps the band from 250 to 350 around x
        // = 300, not that it lies wholly inside.
        EXPECT_GT(d.quad.tr.x, 250.f);
        EXPECT_LT(d.quad.bl.x, 350.f);
    }
    text->setVisible(false);
    field->setVisible(false);
    step();
    EXPECT_TRUE(renderer.draws.empty());
}

} // namespace
