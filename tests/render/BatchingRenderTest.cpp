// What the GL renderer does to save work without changing the picture: quads wholly outside the view are
// left out (and nothing else), batches of quads draw ranges of one static index buffer and keep their
// pixels when meshes join them or when they overflow a buffer's worth of quads, whole-texel coordinates
// travel as 16-bit texels, and GL state is set only when it changes, yet always when it does.
#include "PictureChecks.h"
#include "RenderFixture.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "render/gl/GLRenderer.h"

#include <GLES2/gl2.h>

#include <functional>

namespace {

using namespace ke;
using kt::RenderTest;
using kt::Rgba;

class BatchingRender : public RenderTest {
protected:
    RenderStats stats() const { return gl->getRenderer()->getLastFrameStats(); }

    // Draws what fill puts into a fresh holder, checks the frame's batches, and takes the holder away.
    Image drawHeld(const std::function<void(Node*)>& fill, unsigned batches) {
        Node* holder = Node::create();
        scene->addChild(holder);
        fill(holder);
        drawFrame();
        EXPECT_EQ(stats().batches, batches);
        holder->removeFromParent();
        return frame;
    }
    // A sprite of that image far off in the top right corner, joining the batch before it.
    static Sprite* inTheCorner(const std::string& path, Node* holder) {
        Sprite* s = Sprite::create(path);
        s->setPosition(620, 1120);
        holder->addChild(s);
        return s;
    }
    // 40 sprites of one image at uneven places and scales, one in four turned.
    static void scatter(const std::string& path, Node* holder) {
        for (int i = 0; i < 40; ++i) {
            Sprite* s = Sprite::create(path);
            s->setPosition(50.3f + static_cast<float>(i % 8) * 70.7f,
                           80.6f + static_cast<float>(i / 8) * 90.1f);
            s->setScale(1.f + static_cast<float>(i % 3) * 0.6f);
            s->setRotation(i % 4 == 0 ? 30.f : 0.f);
            holder->addChild(s);
        }
    }

    // A 20 x 20 sprite of one colour, anchored at its centre.
    Sprite* square(const std::string& path, float x, float y, Node* parent = nullptr) {
        Sprite* s = Sprite::create(path);
        s->setPosition(x, y);
        (parent ? parent : static_cast<Node*>(scene))->addChild(s);
        return s;
    }
};

// The view is the design area, 640 x 1136; the sprites are 20 x 20 around their position.
struct CullCase {
    const char* name;
    Vec2 position;
    float rotation;
    bool culled;
    Vec2 probe; // a point the sprite must colour when it is drawn ((-1, -1): none on screen)
};

TEST_F(BatchingRender, OnlyQuadsWhollyOutsideTheViewAreLeftOut) {
    std::string red = solidPNG("red.png", 20, 20, {255, 0, 0, 255});
    const CullCase cases[] = {
        {"inside", {320, 568}, 0, false, {320, 568}},
        {"left of the view", {-11, 568}, 0, true, {-1, -1}},
        {"right of the view", {651, 568}, 0, true, {-1, -1}},
        {"below the view", {320, -11}, 0, true, {-1, -1}},
        {"above the view", {320, 1147}, 0, true, {-1, -1}},
        {"beyond a corner", {-11, 1147}, 0, true, {-1, -1}},
        {"crossing the left edge", {-5, 568}, 0, false, {2, 568}},
        {"crossing the top edge", {320, 1140}, 0, false, {320, 1134}},
        {"touching the right edge from outside", {650, 568}, 0, false, {-1, -1}},
        // 45 degrees: the corner reaches 14.1 from the centre, past the 10 of the unrotated edge.
        {"rotated corner reaching in", {-12, 568}, 45, false, {1, 568}},
        {"rotated, still outside", {-15, 568}, 45, true, {-1, -1}},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = square(red, c.position.x, c.position.y);
        s->setRotation(c.rotation);
        drawFrame();
        EXPECT_EQ(stats().quads, 1u);
        EXPECT_EQ(stats().culledQuads, c.culled ? 1u : 0u);
        EXPECT_EQ(stats().triangles, c.culled ? 0u : 2u);
        EXPECT_EQ(stats().drawCalls, c.culled ? 0u : 1u);
        if (c.probe.x >= 0.f) {
            EXPECT_TRUE(near(c.probe.x, c.probe.y, 255, 0, 0));
        }
        s->removeFromParent();
    }
}

TEST_F(BatchingRender, ANodeOutsideTheViewStillDrawsItsVisibleChildren) {
    std::string red = solidPNG("red.png", 20, 20, {255, 0, 0, 255});
    std::string green = solidPNG("green.png", 20, 20, {0, 255, 0, 255});
    // The parent sprite lies beyond the left edge; its child is placed back inside, in front and behind.
    Sprite* parent = square(red, -100, 568);
    Sprite* front = square(green, 400, 10, parent); // the child's position is in the parent's space
    Sprite* behind = square(green, 400, 50, parent);
    behind->setLocalZOrder(-1);
    // A plain node far outside holding a sprite that reaches back in.
    Node* holder = Node::create();
    holder->setPosition(-5000, -5000);
    scene->addChild(holder);
    square(green, 5100, 5600, holder);
    drawFrame();
    EXPECT_EQ(stats().culledQuads, 1u) << "only the parent's own quad";
    EXPECT_EQ(stats().triangles, 6u);
    Vec2 f = front->convertToWorldSpaceAR(Vec2::ZERO);
    Vec2 b = behind->convertToWorldSpaceAR(Vec2::ZERO);
    EXPECT_TRUE(near(f.x, f.y, 0, 255, 0));
    EXPECT_TRUE(near(b.x, b.y, 0, 255, 0));
    EXPECT_TRUE(near(100, 600, 0, 255, 0));
}

TEST_F(BatchingRender, ARenderTargetCullsAgainstItsOwnRectangle) {
    // The wave grid draws its children into a render target showing the grid node's own rectangle, so a
    // child inside that rectangle but far from the design area's origin must still reach the picture.
    Renderer* renderer = gl->getRenderer();
    RefPtr<Texture2D> target(Texture2D::createRenderTarget(64, 64));
    struct Case {
        const char* name;
        Rect world;
        bool culled;
    };
    const Case cases[] = {
        {"target around the quad", Rect(300, 550, 40, 40), false},
        {"target elsewhere", Rect(0, 0, 40, 40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->beginFrame();
        ASSERT_TRUE(renderer->pushRenderTarget(target.get(), c.world));
        Quad quad{{310, 558, 255, 0, 0, 255, 0, 1},
                  {330, 558, 255, 0, 0, 255, 1, 1},
                  {310, 578, 255, 0, 0, 255, 0, 0},
                  {330, 578, 255, 0, 0, 255, 1, 0}};
        renderer->drawQuads(nullptr, &quad, 1, BlendMode::Normal);
        renderer->popRenderTarget();
        // Back on the main target, the same quad is inside the design area again.
        renderer->drawQuads(nullptr, &quad, 1, BlendMode::Normal);
        renderer->endFrame();
        EXPECT_EQ(stats().culledQuads, c.culled ? 1u : 0u);
        EXPECT_EQ(stats().triangles, c.culled ? 2u : 4u);
    }
}

// A frame's submissions, one letter each: q a solid quad (colour layer), m a solid triangle mesh (draw
// node); all share the white texture and blend, so they batch together.
struct MixCase {
    const char* name;
    std::string order;
};

TEST_F(BatchingRender, QuadsAndMeshesInOneBatchKeepEveryShape) {
    const MixCase cases[] = {
        {"quads only", "qqq"},
        {"a mesh after quads", "qqm"},
        {"quads after a mesh", "mqq"},
        {"mixed both ways", "qmqmq"},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* holder = Node::create();
        scene->addChild(holder);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            float x = 40.f + 100.f * static_cast<float>(i);
            if (c.order[i] == 'q') {
                LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 40, 40);
                layer->setPosition(x, 500);
                holder->addChild(layer);
            } else {
                DrawNode* node = DrawNode::create();
                node->drawSolidRect(Vec2(x, 500), Vec2(x + 40, 540), Color4F(0.f, 0.f, 1.f, 1.f));
                holder->addChild(node);
            }
        }
        drawFrame();
        EXPECT_EQ(stats().drawCalls, 1u);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            float x = 60.f + 100.f * static_cast<float>(i);
            bool quad = c.order[i] == 'q';
            EXPECT_TRUE(near(x, 520, quad ? 255 : 0, 0, quad ? 0 : 255)) << "shape " << i;
            EXPECT_TRUE(near(x + 45, 520, 0, 0, 0)) << "between shapes " << i;
        }
        holder->removeFromParent();
    }
}

TEST_F(BatchingRender, MoreQuadsThanOneBufferHoldsDrawInSeveralCallsWithEveryQuadInPlace) {
    // 16 384 quads fill a batch (65 536 vertices); one more starts a second call. Every quad is one pixel,
    // laid out row by row, so a wrong index range shows as a missing or misplaced pixel.
    std::string white = solidPNG("white.png", 1, 1, {255, 255, 255, 255});
    const int count = 16384 + 500;
    const int perRow = 600;
    Node* holder = Node::create();
    scene->addChild(holder);
    for (int i = 0; i < count; ++i) {
        Sprite* s = Sprite::create(white);
        s->setAnchorPoint(Vec2::ZERO);
        s->setPosition(static_cast<float>(10 + i % perRow), static_cast<float>(10 + i / perRow));
        s->setColor(i % 2 ? Color3B(255, 0, 0) : Color3B(0, 255, 0));
        holder->addChild(s);
    }
    drawFrame();
    EXPECT_EQ(stats().batches, 2u);
    EXPECT_GE(stats().drawCalls, 2u);
    EXPECT_EQ(stats().quads, static_cast<unsigned>(count));
    for (int i : {0, 1, 599, 600, 16383, 16384, 16385, count - 1}) {
        SCOPED_TRACE(i);
        bool odd = i % 2 != 0;
        EXPECT_TRUE(near(static_cast<float>(10 + i % perRow), static_cast<float>(10 + i / perRow),
                         odd ? 255 : 0, odd ? 0 : 255, 0, 0));
    }
    EXPECT_TRUE(
        near(static_cast<float>(10 + count % perRow), static_cast<float>(10 + count / perRow), 0, 0, 0, 0))
        << "nothing past the last quad";
}

struct CoordsCase {
    const char* name;
    int width, height; // of the image: left half red, right half blue
    Rect rect;         // what the sprite shows (Rect::ZERO: all of it)
    bool flipX;
};

TEST_F(BatchingRender, TexelAndFloatCoordinatesShowTheSameTexels) {
    // Power-of-two images with whole-texel rectangles go as 16-bit texels, the others as floats; each
    // sprite is drawn at twice its texel size so a wrong coordinate shows as the wrong colour at the probes.
    const CoordsCase cases[] = {
        {"power of two, whole image", 16, 8, Rect::ZERO, false},
        {"power of two, right half", 16, 8, Rect(8, 0, 8, 8), false},
        {"power of two, flipped", 16, 8, Rect::ZERO, true},
        {"not a power of two, whole image", 18, 6, Rect::ZERO, false},
        {"not a power of two, right half", 18, 6, Rect(9, 0, 9, 6), false},
        {"power of two wide, odd high", 16, 6, Rect::ZERO, false},
    };
    for (const CoordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        int half = c.width / 2;
        std::string path = makePNG(std::string(c.name) + ".png", c.width, c.height, [half](int x, int) {
            return x < half ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        });
        Texture2D* texture = TextureCache::getInstance()->addImage(path);
        ASSERT_NE(texture, nullptr);
        Sprite* s = Sprite::createWithTexture(texture, c.rect);
        s->setAnchorPoint(Vec2::ZERO);
        s->setPosition(100, 100);
        s->setScale(2.f);
        s->setFlippedX(c.flipX);
        scene->addChild(s);
        drawFrame();
        bool wholeImage = c.rect.size.width <= 0.f;
        float shown = wholeImage ? static_cast<float>(c.width) : c.rect.size.width;
        // Left and right ends of the sprite, half a texel in.
        Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
        Rgba left = wholeImage ? (c.flipX ? blue : red) : blue;
        Rgba right = wholeImage ? (c.flipX ? red : blue) : blue;
        EXPECT_TRUE(near(101, 101, left.r, left.g, left.b, 0));
        EXPECT_TRUE(near(100 + 2 * shown - 1, 101, right.r, right.g, right.b, 0));
        EXPECT_TRUE(near(100 + 2 * shown + 1, 101, 0, 0, 0, 0)) << "nothing past the sprite";
        s->removeFromParent();
    }
}

TEST_F(BatchingRender, UntintedBatchesDrawTheSamePixelsAsTintedOnes) {
    // Sprites of soft, half-transparent texels at uneven places and scales: alone in their batch they are
    // all opaque white and drawn without the tint; with one tinted sprite joining the batch (far off, in a
    // corner) the same sprites go through the tinting program. Their pixels must not differ.
    std::string path = makePNG("soft.png", 16, 16, [](int x, int y) {
        return Rgba{40 + x * 13, 200 - y * 9, (x * y) % 256, std::min(255, 20 + (x + y) * 8)};
    });
    auto draw = [&](bool withTinted) {
        return drawHeld(
            [&](Node* holder) {
                scatter(path, holder);
                if (withTinted) {
                    inTheCorner(path, holder)->setColor(Color3B(200, 100, 50));
                }
            },
            1u);
    };
    Image untinted = draw(false);
    Image tinted = draw(true);
    ASSERT_EQ(untinted.rgba.size(), tinted.rgba.size());
    EXPECT_EQ(kt::differingPixels(untinted, tinted, 0, 600, 0, 1100, 0), 0);
}

TEST_F(BatchingRender, OpaqueBatchesDrawTheSamePixelsWithoutBlending) {
    // Opaque sprites (some turned and scaled, smooth-filtered) over a patterned background: alone in their
    // batch they draw with blending off; with one half-transparent sprite of the same texture joining the
    // batch (far off, in a corner) the same sprites are blended. Their pixels must not differ.
    std::string back = makePNG("back.png", 64, 64, [](int x, int y) {
        return Rgba{x * 4, y * 4, (x ^ y) * 4, 80 + x * 2};
    });
    std::string solid = makePNG("solid.png", 16, 16, [](int x, int y) {
        return Rgba{250 - x * 9, 30 + y * 12, 90, 255};
    });
    auto draw = [&](bool withTransparent) {
        // Two batches: the backdrop, then the sprites.
        return drawHeld(
            [&](Node* holder) {
                Sprite* backdrop = Sprite::create(back);
                backdrop->setPosition(320, 568);
                backdrop->setScale(9.f);
                holder->addChild(backdrop);
                scatter(solid, holder);
                if (withTransparent) {
                    inTheCorner(solid, holder)->setOpacity(128);
                }
            },
            2u);
    };
    Image unblended = draw(false);
    Image blended = draw(true);
    ASSERT_EQ(unblended.rgba.size(), blended.rgba.size());
    EXPECT_EQ(kt::differingPixels(unblended, blended, 0, 600, 0, 1100, 0), 0);
}

TEST_F(BatchingRender, ATextureDrawnAgainAfterSolidColourKeepsItsTransparency) {
    // A half-transparent sprite, a solid box, the same sprite again: the second sprite must blend over the
    // background as the first does, not overwrite it.
    std::string faint = solidPNG("faint.png", 20, 20, {255, 0, 0, 128});
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    square(faint, 100, 100);
    LayerColor* box = LayerColor::create(Color4B(0, 255, 0, 255), 20, 20);
    box->setPosition(300, 300);
    scene->addChild(box);
    square(faint, 500, 100);
    drawFrame();
    EXPECT_TRUE(near(100, 100, 128, 0, 127));
    EXPECT_TRUE(near(500, 100, 128, 0, 127)) << "the same texture after a solid box";
    EXPECT_TRUE(near(305, 305, 0, 255, 0));
}

TEST_F(BatchingRender, StateSetOnceStillFollowsEveryChange) {
    // Alternating textures and blend modes, a texture uploaded anew between two draws of another, and a
    // flip and a new rectangle after the sprite was first drawn: each must show in the picture.
    std::string red = solidPNG("red.png", 20, 20, {255, 0, 0, 255});
    std::string green = solidPNG("green.png", 20, 20, {0, 255, 0, 255});
    Sprite* a1 = square(red, 100, 300);
    Sprite* b1 = square(green, 140, 300);
    Sprite* a2 = square(red, 180, 300);
    Sprite* additive = square(green, 220, 300);
    additive->setBlendMode(BlendMode::Additive);
    Sprite* a3 = square(red, 260, 300);
    drawFrame();
    EXPECT_EQ(stats().drawCalls, 5u);
    EXPECT_TRUE(near(100, 300, 255, 0, 0));
    EXPECT_TRUE(near(140, 300, 0, 255, 0));
    EXPECT_TRUE(near(180, 300, 255, 0, 0));
    EXPECT_TRUE(near(220, 300, 0, 255, 0));
    EXPECT_TRUE(near(260, 300, 255, 0, 0));

    // The green texture becomes twice as wide, blue on the left, yellow on the right: it is uploaded again
    // in the middle of the next frame, and the sprites still showing its first 20 x 20 texels turn blue.
    Texture2D* greenTexture = b1->getTexture();
    std::vector<uint8_t> wide(40 * 20 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = &wide[static_cast<std::size_t>((y * 40 + x) * 4)];
            p[0] = x < 20 ? 0 : 255;
            p[1] = x < 20 ? 0 : 255;
            p[2] = x < 20 ? 255 : 0;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(greenTexture->updateRGBA(wide.data(), 40, 20));
    drawFrame();
    EXPECT_TRUE(near(100, 300, 255, 0, 0));
    EXPECT_TRUE(near(140, 300, 0, 0, 255));
    EXPECT_TRUE(near(180, 300, 255, 0, 0));
    EXPECT_TRUE(near(220, 300, 0, 0, 255));
    EXPECT_TRUE(near(260, 300, 255, 0, 0));

    // Flip and rectangle changes after a draw.
    std::string redBlue = makePNG("redblue.png", 40, 20, [](int x, int) {
        return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    Sprite* two = Sprite::create(redBlue);
    two->setPosition(320, 700);
    scene->addChild(two);
    drawFrame();
    EXPECT_TRUE(near(305, 700, 255, 0, 0));
    two->setFlippedX(true);
    drawFrame();
    EXPECT_TRUE(near(305, 700, 0, 0, 255));
    two->setFlippedX(false);
    two->setTextureRect(Rect(20, 0, 20, 20));
    drawFrame();
    EXPECT_TRUE(near(315, 700, 0, 0, 255));
    EXPECT_TRUE(near(325, 700, 0, 0, 255));
    (void)a1;
    (void)a2;
    (void)a3;
}

TEST_F(BatchingRender, GlStateChangedBetweenFramesByOtherCodeIsSetAgain) {
    std::string red = solidPNG("red.png", 20, 20, {255, 0, 0, 255});
    std::string green = solidPNG("green.png", 32, 32, {0, 255, 0, 255});
    square(red, 100, 300);
    Sprite* additive = square(green, 140, 300);
    additive->setBlendMode(BlendMode::Additive);
    LayerColor* veil = LayerColor::create(Color4B(0, 0, 255, 128), 40, 40);
    veil->setPosition(200, 280);
    scene->addChild(veil);
    drawFrame();
    ke::Image before = frame;

    // Someone else uses the context between the frames and leaves it as it likes.
    GLuint stray = 0;
    glGenBuffers(1, &stray);
    glBindBuffer(GL_ARRAY_BUFFER, stray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stray);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBlendFunc(GL_ZERO, GL_ONE);
    glDisable(GL_BLEND);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glActiveTexture(GL_TEXTURE3);

    drawFrame();
    glDeleteBuffers(1, &stray);
    ASSERT_EQ(frame.rgba.size(), before.rgba.size());
    EXPECT_TRUE(frame.rgba == before.rgba) << "the second frame differs from the first";
    EXPECT_TRUE(near(100, 300, 255, 0, 0));
    EXPECT_TRUE(near(140, 300, 0, 255, 0));
    EXPECT_TRUE(near(220, 300, 0, 0, 128, 2));
}

} // namespace
