// Sprites, colour layers and draw nodes on the GL renderer: placement under anchor, rotation, scale and
// flips; alpha blending and cascaded opacity; batching of texture runs into draw calls.
#include "RenderFixture.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"

namespace {

using namespace ke;
using kt::RenderTest;
using kt::Rgba;

class SpriteRender : public RenderTest {
protected:
    // The left 20 columns are red and the right 20 blue, so two probed points tell which way a
    // picture was turned or mirrored. Its rows are all alike, so it can't show a vertical flip by
    // itself.
    std::string redBluePNG() {
        return makePNG("redblue.png", 40, 20, [](int x, int) {
            return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        });
    }
};

// One row of the placement table. The points are in scene units with y upwards, and each lies a
// few units from an edge of the drawn picture, so a small error in placement moves it onto the
// other colour or off the sprite.
struct Placement {
    const char* name;
    Vec2 anchor;
    float rotation;
    Vec2 scale;
    bool flipX;
    Vec2 red;  // a point that must be red
    Vec2 blue; // a point that must be blue
    Vec2 none; // a point the sprite must not cover
};

// For the centred case the picture covers x 300..340 and y 558..578: 305 falls in the red half,
// 335 in the blue half and 345 outside. Turned 90 degrees clockwise it covers x 310..330 and y
// 548..588 with its left end up, so red is found at y 585 and x 335 is bare. Scaled 2 x 3 it
// covers x 280..360 and y 538..598.
TEST_F(SpriteRender, PlacementFollowsAnchorRotationScaleAndFlip) {
    std::string path = redBluePNG();
    // The sprite stands at (320, 568); its texture is 40 x 20.
    const Placement cases[] = {
        {"centred", {0.5f, 0.5f}, 0.f, {1.f, 1.f}, false, {305, 568}, {335, 568}, {345, 568}},
        {"bottom-left anchor", {0.f, 0.f}, 0.f, {1.f, 1.f}, false, {325, 575}, {355, 575}, {315, 575}},
        {"top-right anchor", {1.f, 1.f}, 0.f, {1.f, 1.f}, false, {285, 560}, {315, 560}, {325, 560}},
        {"rotated 90 clockwise", {0.5f, 0.5f}, 90.f, {1.f, 1.f}, false, {320, 585}, {320, 551}, {335, 568}},
        {"rotated 180", {0.5f, 0.5f}, 180.f, {1.f, 1.f}, false, {335, 568}, {305, 568}, {320, 580}},
        {"scaled 2 x 3", {0.5f, 0.5f}, 0.f, {2.f, 3.f}, false, {285, 595}, {355, 541}, {365, 568}},
        {"mirrored by negative scale",
         {0.5f, 0.5f},
         0.f,
         {-1.f, 1.f},
         false,
         {335, 568},
         {305, 568},
         {345, 568}},
        {"flipped x", {0.5f, 0.5f}, 0.f, {1.f, 1.f}, true, {335, 568}, {305, 568}, {345, 568}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::create(path);
        sprite->setPosition(320, 568);
        sprite->setAnchorPoint(c.anchor);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale.x, c.scale.y);
        // With a centred anchor a flip and a scale of -1 give the same picture, so the last two
        // cases expect the same points.
        sprite->setFlippedX(c.flipX);
        scene->addChild(sprite);
        drawFrame();
        EXPECT_TRUE(near(c.red.x, c.red.y, 255, 0, 0));
        EXPECT_TRUE(near(c.blue.x, c.blue.y, 0, 0, 255));
        EXPECT_TRUE(near(c.none.x, c.none.y, 0, 0, 0));
        // The sprite must go before the next case: its red or blue could otherwise cover a point
        // that has to be black there.
        sprite->removeFromParent();
    }
}

// The parent's scale and rotation act on the child's position as well as on its picture: the
// offset of 10 becomes 20 and points down, which puts the sprite's centre at (100, 80).
TEST_F(SpriteRender, NestedTransformsCompose) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2.f);
    parent->setRotation(90.f);
    scene->addChild(parent);
    Sprite* sprite = Sprite::create(redBluePNG());
    sprite->setPosition(10, 0); // in the parent: 10 units along its x axis, which points down on screen
    parent->addChild(sprite);
    drawFrame();
    // Centre at (100, 100 - 20); the 80 x 40 picture is turned, red half on top.
    EXPECT_TRUE(near(100, 100, 255, 0, 0));
    EXPECT_TRUE(near(100, 60, 0, 0, 255));
    // The turned picture covers x 80..120 and y 40..120, so this point and the next lie just one
    // unit outside its top and right edges.
    EXPECT_TRUE(near(100, 121, 0, 0, 0));
    EXPECT_TRUE(near(121, 80, 0, 0, 0));
}

TEST_F(SpriteRender, TextureRectShowsPartOfTheImage) {
    Texture2D* texture = TextureCache::getInstance()->addImage(redBluePNG());
    ASSERT_NE(texture, nullptr);
    // The rectangle is in texture pixels. It also sets the content size, so the sprite is 20 wide
    // and not the 40 of the whole image.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(20, 0, 20, 20)); // the blue half
    sprite->setPosition(320, 568);
    scene->addChild(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 20));
    drawFrame();
    // The sprite covers x 310..330. If the whole image were squeezed into that width, this left
    // point would be red, so both probes have to be blue.
    EXPECT_TRUE(near(312, 568, 0, 0, 255));
    EXPECT_TRUE(near(328, 568, 0, 0, 255));
    EXPECT_TRUE(near(332, 568, 0, 0, 0));
}

TEST_F(SpriteRender, AlphaBlendsOverWhatIsBelowAndOpacityCascades) {
    // Added first, so it is drawn below everything else. Over white, a half-transparent red shows
    // in the green and blue channels, which fall to 127 and not to 0.
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    std::string red = solidPNG("red.png", 20, 20, {255, 0, 0, 255});
    std::string halfRed = solidPNG("halfred.png", 20, 20, {255, 0, 0, 128});
    auto place = [&](Node* n, float x) {
        n->setPosition(x, 568);
        scene->addChild(n);
    };
    Sprite* seeThroughImage = Sprite::create(halfRed);
    place(seeThroughImage, 100);
    Sprite* halfOpacity = Sprite::create(red);
    halfOpacity->setOpacity(128);
    place(halfOpacity, 200);
    Node* fadedParent = Node::create();
    place(fadedParent, 300);
    // The parent is faded before it has a child, so the sprite added next must still take up the
    // opacity of a parent that was set earlier.
    fadedParent->setOpacity(128);
    fadedParent->addChild(Sprite::create(red));
    Node* uncascaded = Node::create();
    place(uncascaded, 400);
    uncascaded->setOpacity(128);
    // With cascading off, the parent's 128 stays with the parent and the red child is drawn
    // opaque, hence the plain red expected at x 400.
    uncascaded->setCascadeOpacityEnabled(false);
    uncascaded->addChild(Sprite::create(red));
    Sprite* tinted = Sprite::create(solidPNG("white.png", 20, 20, {255, 255, 255, 255}));
    tinted->setColor(Color3B(0, 255, 0));
    tinted->setOpacity(64);
    place(tinted, 500);
    drawFrame();
    // Three ways to the same result: alpha in the image, opacity on the sprite and opacity on the
    // parent. Each leaves 255 * (1 - 128 / 255) = 127 of the white in green and blue, while red
    // adds up to 255.
    EXPECT_TRUE(near(100, 568, 255, 127, 127));
    EXPECT_TRUE(near(200, 568, 255, 127, 127));
    EXPECT_TRUE(near(300, 568, 255, 127, 127));
    EXPECT_TRUE(near(400, 568, 255, 0, 0));
    // The white image is tinted green and drawn at 64 of 255. Red and blue keep 255 - 64 = 191 of
    // the backdrop, and green gets 64 + 191 = 255.
    EXPECT_TRUE(near(500, 568, 191, 255, 191));
    EXPECT_TRUE(near(150, 568, 255, 255, 255));
}

TEST_F(SpriteRender, ColourLayerVeilDoesNotDimItsChildren) {
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    // The 128 here is the alpha of the layer's colour, not a node opacity, so it must not be
    // handed down. The panel and the box keep their full colours, while the bare veil turns white
    // into 127.
    LayerColor* veil = LayerColor::create(Color4B(0, 0, 0, 128));
    scene->addChild(veil);
    Sprite* panel = Sprite::create(solidPNG("panel.png", 40, 40, {0, 255, 0, 255}));
    panel->setPosition(320, 568);
    veil->addChild(panel);
    DrawNode* box = DrawNode::create();
    box->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F(0.f, 0.f, 1.f, 1.f));
    veil->addChild(box);
    drawFrame();
    EXPECT_TRUE(near(320, 568, 0, 255, 0));
    EXPECT_TRUE(near(30, 30, 0, 0, 255));
    EXPECT_TRUE(near(100, 100, 127, 127, 127));
}

TEST_F(SpriteRender, DrawNodeFillsRectanglesAndPolygons) {
    DrawNode* node = DrawNode::create();
    node->setPosition(100, 100);
    node->drawSolidRect(Vec2(0, 0), Vec2(50, 20), Color4F(1.f, 1.f, 0.f, 1.f));
    // In the scene the corners are (200, 100), (300, 100) and (250, 200), since the node stands at
    // (100, 100).
    const Vec2 triangle[3] = {Vec2(100, 0), Vec2(200, 0), Vec2(150, 100)};
    node->drawPolygon(triangle, 3, Color4F(0.f, 1.f, 1.f, 0.5f), 0.f, Color4F());
    scene->addChild(node);
    drawFrame();
    EXPECT_TRUE(near(125, 110, 255, 255, 0));
    EXPECT_TRUE(near(155, 110, 0, 0, 0));
    // Cyan at alpha 0.5 over black gives about 127 in green and blue.
    EXPECT_TRUE(near(250, 130, 0, 127, 127));
    // Inside the triangle's bounding box but outside the triangle: at y 180 its slanted sides
    // leave only x 240..260.
    EXPECT_TRUE(near(210, 180, 0, 0, 0));
    // These points are in the node's own units, without its position. At height 50 the triangle
    // spans x 125..175, so 150 is inside; at height 90 it spans 145..155, so 110 is outside.
    EXPECT_TRUE(node->containsPoint(Vec2(150, 50)));
    EXPECT_FALSE(node->containsPoint(Vec2(110, 90)));
}

// A batch is a run of neighbours in drawing order that share a texture. Sprites aren't regrouped
// by texture, since that would change the order in which they are drawn: "aaabbbaaa" uses two
// textures but needs three batches.
TEST_F(SpriteRender, RunsOfOneTextureBatchIntoOneDrawCall) {
    std::string a = solidPNG("a.png", 8, 8, {255, 0, 0, 255});
    std::string b = solidPNG("b.png", 8, 8, {0, 255, 0, 255});
    struct Case {
        const char* name;
        std::string order; // one letter per sprite
        unsigned batches;
    };
    const Case cases[] = {
        {"one texture", std::string(300, 'a'), 1},
        {"two runs", std::string(100, 'a') + std::string(100, 'b'), 2},
        {"alternating", "abababab", 8},
        {"runs come back", "aaabbbaaa", 3},
    };
    auto* renderer = gl->getRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* holder = Node::create();
        scene->addChild(holder);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            Sprite* s = Sprite::create(c.order[i] == 'a' ? a : b);
            // Sixty sprites to a row, 10 units apart, so the 8-unit pictures never overlap. Sprite
            // 61, for example, stands at (20, 20).
            s->setPosition(static_cast<float>(10 + i % 60 * 10), static_cast<float>(10 + i / 60 * 10));
            holder->addChild(s);
        }
        drawFrame();
        RenderStats stats = renderer->getLastFrameStats();
        EXPECT_EQ(stats.batches, c.batches);
        // Only a lower bound, so a long batch may be split over several draw calls. The quads and
        // triangles are exact: one quad of two triangles for each sprite.
        EXPECT_GE(stats.drawCalls, c.batches);
        EXPECT_EQ(stats.quads, c.order.size());
        EXPECT_EQ(stats.triangles, 2 * c.order.size());
        // The counts are for the whole frame, so the sprites of this case must leave the scene
        // before the next one is drawn.
        holder->removeFromParent();
    }
}

TEST_F(SpriteRender, BlendModeAndSolidColourBreakARun) {
    std::string a = solidPNG("a.png", 8, 8, {255, 0, 0, 255});
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::create(a);
        s->setPosition(20.f + 20.f * i, 20.f);
        if (i == 1) {
            s->setBlendMode(BlendMode::Additive);
        }
        scene->addChild(s);
    }
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 10, 10);
    layer->setPosition(200, 200);
    scene->addChild(layer);
    drawFrame();
    // Normal, additive, normal, then the solid layer. The third sprite shares texture and blend
    // mode with the first, but the additive one between them keeps them apart.
    EXPECT_EQ(gl->getRenderer()->getLastFrameStats().drawCalls, 4u);
}

TEST_F(SpriteRender, PixelsUpdatedAfterADrawReachTheScreen) {
    std::vector<uint8_t> red(16 * 16 * 4);
    // The buffer starts as zeros, so setting the first and fourth byte of each pixel gives opaque
    // red.
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    Texture2D* texture = TextureCache::getInstance()->addRGBA("atlas", red.data(), 16, 16);
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(100, 100);
    sprite->setScale(4.f);
    scene->addChild(sprite);
    // This draw is needed before the update: without it the new pixels could reach the screen as
    // part of the texture's first use, and a change to a texture already drawn would go untested.
    drawFrame();
    EXPECT_TRUE(near(80, 100, 255, 0, 0));
    std::vector<uint8_t> green(8 * 16 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    ASSERT_TRUE(texture->updateRGBA(green.data(), 0, 0, 8, 16)); // left half
    drawFrame();
    EXPECT_TRUE(near(80, 100, 0, 255, 0));
    // At scale 4 the sprite covers x 68..132 with its middle at 100, so 120 lies in the half the
    // update left alone and must stay red.
    EXPECT_TRUE(near(120, 100, 255, 0, 0));
    // Columns 10 to 17 would be written, but the texture ends at column 15.
    EXPECT_FALSE(texture->updateRGBA(green.data(), 10, 0, 8, 16)) << "a rectangle past the edge is refused";
}

TEST_F(SpriteRender, ImageChangeAtRunTimeFollowsTheNewSize) {
    std::string small = solidPNG("small.png", 10, 10, {255, 0, 0, 255});
    std::string wide = solidPNG("wide.png", 60, 10, {0, 0, 255, 255});
    Sprite* sprite = Sprite::create(small);
    sprite->setPosition(320, 568);
    scene->addChild(sprite);
    drawFrame();
    EXPECT_TRUE(near(320, 568, 255, 0, 0));
    // The 10-wide picture covers x 315..325, so 345 is bare. After the change to the 60-wide one
    // it covers 290..350 and the same point turns blue, which also shows that the old size isn't
    // kept for drawing.
    EXPECT_TRUE(near(345, 568, 0, 0, 0));
    sprite->setTexture(wide);
    EXPECT_EQ(sprite->getContentSize(), Size(60, 10));
    EXPECT_EQ(sprite->getImagePath(), wide);
    drawFrame();
    EXPECT_TRUE(near(345, 568, 0, 0, 255));
}

} // namespace
