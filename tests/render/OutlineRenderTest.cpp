// Pictures drawn as their outlines: a sprite drawn as its outline shows the very pixels it shows drawn as
// its rectangle (turned, flipped, scaled, tinted, faded, added, filtered or not, on textures of any size),
// the outline fills fewer pixels, and a clip's shape drawn by its geometry still marks the whole rectangle.
#include "RenderFixture.h"

#include "AtlasPacker.h"
#include "render/ClippingNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/gl/GLRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace ke;

// A picture with wide transparent margins: a soft-edged blob off the centre and, far from it, a single
// opaque white pixel (linear filtering spreads it over its neighbours when magnified).
Image marginPicture(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    const float cx = w * 0.45f, cy = h * 0.55f, r = std::min(w, h) * 0.3f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            const float alpha = std::clamp((1.f - d) * 4.f, 0.f, 1.f);
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(60 + x * 190 / w);
            p[1] = static_cast<uint8_t>(200 - y * 150 / h);
            p[2] = 120;
            p[3] = static_cast<uint8_t>(255.f * alpha);
        }
    }
    uint8_t* dot = image.pixel(w - 5, 3);
    dot[0] = dot[1] = dot[2] = dot[3] = 255;
    return image;
}

// A background with something in every channel, so what the sprite leaves alone shows as it was.
Image backdrop() {
    Image image;
    image.width = 64;
    image.height = 64;
    image.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 200);
            p[3] = 255;
        }
    }
    return image;
}

struct Difference {
    int pixels = 0;
    int largest = 0;
};

Difference compare(const Image& a, const Image& b) {
    Difference d;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        }
        d.pixels += worst > 0;
        d.largest = std::max(d.largest, worst);
    }
    return d;
}

// Outlines however little they save: these pictures are small, to keep the frames quick.
const atlas::OutlineRule kAlways{0.0, 0};

class OutlineRender : public kt::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Sprite* back = Sprite::createWithTexture(Texture2D::createWithImage(backdrop()));
        back->setAnchorPoint(Vec2::ZERO);
        back->setScale(10.f);
        scene->addChild(back);
    }
    ke::RenderStats stats() const { return gl->getRenderer()->getLastFrameStats(); }
};

TEST_F(OutlineRender, ASpriteDrawnAsItsOutlineShowsThePixelsOfItsRectangle) {
    struct Case {
        const char* what;
        int width, height; // the texture: powers of two give whole-texel coordinates
        bool smooth;
        float rotation;
        Vec2 scale;
        Vec2 position;
        bool flipX, flipY;
        Color3B tint;
        uint8_t opacity;
        BlendMode blend;
        bool exact; // whole pixels and texels throughout: no rounding may tell the two apart
    };
    const Color3B plain(255, 255, 255), tinted(255, 180, 90);
    // clang-format off
    const Case cases[] = {
        {"as it is, power-of-two texture",         64, 32, true,    0.f, {1.f, 1.f},     {200, 300},        false, false, plain,  255, BlendMode::Normal,   true},
        {"flipped both ways",                      64, 32, true,    0.f, {1.f, 1.f},     {200, 300},        true,  true,  plain,  255, BlendMode::Normal,   true},
        {"magnified 7 times, filtered",            64, 32, true,    0.f, {7.f, 7.f},     {320, 500},        false, true,  plain,  255, BlendMode::Normal,   true},
        {"magnified, nearest texels",              64, 32, false,   0.f, {5.f, 3.f},     {320, 500},        true,  false, plain,  255, BlendMode::Normal,   true},
        {"tinted and faded",                       64, 32, true,    0.f, {4.f, 4.f},     {320, 500},        false, false, tinted, 140, BlendMode::Normal,   true},
        {"added",                                  64, 32, true,    0.f, {4.f, 4.f},     {320, 500},        false, false, tinted, 200, BlendMode::Additive, true},
        {"another size, at a fraction of a pixel", 50, 38, true,    0.f, {3.f, 3.f},     {300.25f, 480.5f}, false, false, plain,  255, BlendMode::Normal,   false},
        {"turned and scaled",                      50, 38, true,   33.f, {6.5f, 4.25f},  {320, 560},        true,  false, plain,  255, BlendMode::Normal,   false},
        {"turned, nearest texels",                 64, 32, false, -71.f, {5.f, 5.f},     {320, 560},        false, false, tinted, 230, BlendMode::Normal,   false},
        {"shrunk",                                 50, 38, true,   12.f, {0.4f, 0.55f},  {100, 900},        false, true,  plain,  255, BlendMode::Normal,   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image picture = marginPicture(c.width, c.height);
        const PictureOutline outline = atlas::outline(picture, kAlways);
        ASSERT_TRUE(outline.present);
        Texture2D* texture = Texture2D::createWithImage(picture);
        texture->setSmooth(c.smooth);
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setRotation(c.rotation);
        sprite->setScaleX(c.scale.x);
        sprite->setScaleY(c.scale.y);
        sprite->setPosition(c.position);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setColor(c.tint);
        sprite->setOpacity(c.opacity);
        sprite->setBlendMode(c.blend);
        scene->addChild(sprite);

        sprite->setOutline(outline);
        ASSERT_TRUE(sprite->hasOutline());
        drawFrame();
        const Image asOutline = frame;
        EXPECT_EQ(stats().outlines, 1u);
        EXPECT_EQ(stats().quads, 1u) << "the backdrop alone";

        sprite->setTextureRect(sprite->getTextureRect()); // drops the outline
        ASSERT_FALSE(sprite->hasOutline());
        drawFrame();
        EXPECT_EQ(stats().outlines, 0u);
        EXPECT_EQ(stats().quads, 2u);

        const Difference d = compare(asOutline, frame);
        if (c.exact) {
            EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
        } else {
            // Interpolating over other triangles may round a texture coordinate the other way, by one
            // level of one channel at most; a pixel the outline left out would differ by far more.
            EXPECT_LE(d.largest, 1) << d.pixels << " pixels differ";
        }
        sprite->removeFromParent();
    }
}

TEST_F(OutlineRender, TheOutlineFillsLessThanTheRectangleAndBatchesWithQuads) {
    const Image picture = marginPicture(64, 32);
    const PictureOutline outline = atlas::outline(picture, kAlways);
    ASSERT_TRUE(outline.present);
    EXPECT_LT(outline.doubleArea(), 2 * 64 * 32 * 3 / 4) << "the margins are cut";
    Texture2D* texture = Texture2D::createWithImage(picture);
    // Outlines, then quads of the same texture, then outlines again: one draw call.
    for (int i = 0; i < 6; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(100.f + 70.f * static_cast<float>(i), 700.f);
        if (i < 2 || i > 3) {
            sprite->setOutline(outline);
        }
        scene->addChild(sprite);
    }
    drawFrame();
    EXPECT_EQ(stats().outlines, 4u);
    EXPECT_EQ(stats().quads, 3u);
    EXPECT_EQ(stats().triangles, 4u * 6u + 3u * 2u);
    EXPECT_EQ(stats().drawCalls, 2u) << "the backdrop, then the six sprites together";
}

TEST_F(OutlineRender, AClipShapeDrawnByItsGeometryMarksTheWholeRectangle) {
    const Image picture = marginPicture(64, 32);
    Sprite* shape = Sprite::createWithTexture(Texture2D::createWithImage(picture));
    shape->setOutline(atlas::outline(picture, kAlways));
    shape->setScale(4.f);
    shape->setPosition(320, 500);
    ClippingNode* clip = ClippingNode::create(shape);
    ASSERT_EQ(clip->getAlphaThreshold(), 1.f) << "every pixel of the shape's geometry";
    LayerColor* fill = LayerColor::create(Color4B(0, 255, 0, 255));
    clip->addChild(fill);
    scene->addChild(clip);
    drawFrame();
    // The rectangle's corner lies outside the outline, and still shows the fill.
    EXPECT_TRUE(near(320 - 126, 500 + 62, 0, 255, 0));
    EXPECT_TRUE(near(320 + 126, 500 - 62, 0, 255, 0));
    EXPECT_FALSE(near(320 - 130, 500 + 66, 0, 255, 0)) << "and nothing past it";
}

} // namespace
