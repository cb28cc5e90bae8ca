// The renderer's ways of clipping give one picture: a box clip drawn with the scissor against the same box
// drawn into the stencil, a stencil clip on the colour-only target (through the renderer's canvas) against
// one on a target with its own stencil, and plain sprites on either kind of target.
#include "PictureChecks.h"
#include "RenderFixture.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "render/gl/GLRenderer.h"

#include <functional>

namespace {

using namespace ke;
using kt::RenderTest;
using kt::Rgba;

class ClipPathsRender : public RenderTest {
protected:
    // Draws the scene build() makes on a fresh target and reads it back.
    // `setUp`, when given, sets the new target's renderer up first.
    Image drawOn(int width, int height, OffscreenGL::Buffers buffers, const std::function<void(Node*)>& build,
                 RenderStats* stats = nullptr, const std::function<void(GLRenderer&)>& setUp = nullptr) {
        std::unique_ptr<OffscreenGL> target =
            OffscreenGL::create(width, height, Size(640.f, 1136.f), GLRenderer::Api::GLES2, buffers);
        if (!target) {
            ADD_FAILURE() << "no offscreen GL: " << log.dump();
            return {};
        }
        if (setUp) {
            setUp(*target->getRenderer());
        }
        target->install();
        scene->removeAllChildren();
        build(scene);
        step();
        Image image = target->readPixels();
        if (stats) {
            *stats = target->getRenderer()->getLastFrameStats();
        }
        scene->removeAllChildren();
        step();
        target.reset();
        gl->install();
        return image;
    }

    // Where two pictures first differ, or "" when they are the same.
    static std::string difference(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
            return "sizes differ";
        }
        for (std::size_t i = 0; i < a.rgba.size(); ++i) {
            if (a.rgba[i] != b.rgba[i]) {
                std::size_t px = i / 4;
                return "pixel (" + std::to_string(px % a.width) + ", " + std::to_string(px / a.width) +
                       ") channel " + std::to_string(i % 4) + ": " + std::to_string(a.rgba[i]) + " vs " +
                       std::to_string(b.rgba[i]);
            }
        }
        return "";
    }

    // A field of half-transparent, tinted and additive sprites at uneven positions: clipped content with
    // blending in it.
    void addField(Node* parent) {
        std::string disc = makePNG("disc.png", 24, 24, [](int x, int y) {
            int dx = x - 12, dy = y - 12;
            int a = std::max(0, 255 - (dx * dx + dy * dy) * 2);
            return Rgba{230, 120 + x * 4, 40 + y * 8, a};
        });
        for (int i = 0; i < 120; ++i) {
            Sprite* s = Sprite::create(disc);
            s->setPosition(13.37f + static_cast<float>(i % 12) * 51.3f,
                           21.7f + static_cast<float>(i / 12) * 109.9f);
            s->setScale(1.f + static_cast<float>(i % 5) * 0.37f);
            s->setColor(Color3B(255, static_cast<uint8_t>(255 - i), static_cast<uint8_t>(128 + i)));
            s->setOpacity(static_cast<uint8_t>(120 + i));
            if (i % 7 == 0) {
                s->setBlendMode(BlendMode::Additive);
            }
            parent->addChild(s);
        }
    }
    static DrawNode* box(float x0, float y0, float x1, float y1) {
        DrawNode* d = DrawNode::create();
        d->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(1.f, 1.f, 1.f, 1.f));
        return d;
    }
    // The same box as a five-sided polygon (a point in the middle of its bottom edge): not a plain box,
    // so it goes into the stencil.
    static DrawNode* boxAsPolygon(float x0, float y0, float x1, float y1) {
        DrawNode* d = DrawNode::create();
        const Vec2 points[5] = {Vec2(x0, y0), Vec2((x0 + x1) / 2, y0), Vec2(x1, y0), Vec2(x1, y1),
                                Vec2(x0, y1)};
        d->drawPolygon(points, 5, Color4F(1.f, 1.f, 1.f, 1.f), 0.f, Color4F(1.f, 1.f, 1.f, 1.f));
        return d;
    }
};

TEST_F(ClipPathsRender, BoxClipsWithTheScissorDrawWhatTheStencilDraws) {
    struct Case {
        const char* name;
        int width, height; // the target; the design area is 640 x 1136
        float x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"whole pixels", 640, 1136, 100, 200, 300, 400},
        {"uneven edges", 640, 1136, 100.3f, 200.7f, 300.6f, 431.2f},
        {"half-size target", 320, 568, 101.f, 203.f, 333.f, 517.f},
        {"odd-sized target", 411, 733, 57.1f, 88.8f, 590.4f, 1003.9f},
        {"partly outside the view", 640, 1136, -50.f, 1000.f, 120.5f, 1300.f},
        {"edges on pixel centres", 640, 1136, 100.5f, 200.5f, 300.5f, 431.5f},
        {"edges on pixel centres, half-size target", 320, 568, 101.f, 203.f, 333.f, 517.f},
        {"edges a 256th off pixel centres", 640, 1136, 100.5f + 1.f / 256, 200.5f - 1.f / 256,
         300.5f + 1.f / 256, 431.5f - 1.f / 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto build = [&](bool asPolygon) {
            return [&, asPolygon](Node* root) {
                root->addChild(LayerColor::create(Color4B(20, 40, 90, 255)));
                // An outer box clip and a nested one, each holding blended content.
                DrawNode* outerShape =
                    asPolygon ? boxAsPolygon(c.x0, c.y0, c.x1, c.y1) : box(c.x0, c.y0, c.x1, c.y1);
                ClippingNode* outer = ClippingNode::create(outerShape);
                addField(outer);
                float ix0 = c.x0 + 30.25f, iy0 = c.y0 + 40.5f, ix1 = c.x1 + 60.f, iy1 = c.y1 - 20.75f;
                ClippingNode* inner = ClippingNode::create(asPolygon ? boxAsPolygon(ix0, iy0, ix1, iy1)
                                                                     : box(ix0, iy0, ix1, iy1));
                inner->addChild(LayerColor::create(Color4B(0, 200, 0, 160)));
                outer->addChild(inner);
                root->addChild(outer);
                Sprite* after = Sprite::create(solidPNG("after.png", 30, 30, {255, 255, 255, 200}));
                after->setPosition(c.x0, c.y0);
                root->addChild(after);
            };
        };
        Image scissored = drawOn(c.width, c.height, OffscreenGL::Buffers::ColourDepthStencil, build(false));
        Image stenciled = drawOn(c.width, c.height, OffscreenGL::Buffers::ColourDepthStencil, build(true));
        ASSERT_FALSE(scissored.rgba.empty());
        EXPECT_EQ(difference(scissored, stenciled), "");
        // Something was clipped and something shows.
        EXPECT_GT(kt::countPixels(scissored, 0, c.width, 0, c.height,
                                  [](int r, int g, int) { return g > 120 && r < 100; }),
                  0);
    }
}

TEST_F(ClipPathsRender, StencilClipsOnTheColourOnlyTargetGoThroughTheCanvasToTheSamePicture) {
    std::string stencilPath = makePNG("stencil.png", 200, 160, [](int x, int y) {
        // A ring: solid where 40 <= distance <= 70 from the middle, faint elsewhere.
        int dx = x - 100, dy = y - 80;
        int d2 = dx * dx + dy * dy;
        return Rgba{255, 255, 255, d2 >= 1600 && d2 <= 4900 ? 255 : 10};
    });
    auto build = [&](Node* root) {
        // Drawn before the first stencil clip: must come along onto the canvas.
        addField(root);
        ClippingNode* ring = ClippingNode::create();
        Sprite* shape = Sprite::create(stencilPath);
        shape->setPosition(320.4f, 600.6f);
        ring->setStencil(shape);
        ring->setAlphaThreshold(0.5f);
        ring->addChild(LayerColor::create(Color4B(250, 250, 0, 255)));
        root->addChild(ring);
        // An inverted clip inside a box clip.
        ClippingNode* outer = ClippingNode::create(box(40.5f, 40.5f, 600.25f, 500.75f));
        ClippingNode* hole = ClippingNode::create(boxAsPolygon(200, 100, 400, 300));
        hole->setInverted(true);
        hole->addChild(LayerColor::create(Color4B(200, 0, 200, 200)));
        outer->addChild(hole);
        root->addChild(outer);
        // And after every clip.
        Sprite* after = Sprite::create(solidPNG("after.png", 40, 40, {0, 255, 255, 128}));
        after->setPosition(330.f, 610.f);
        root->addChild(after);
    };
    Image direct = drawOn(640, 1136, OffscreenGL::Buffers::ColourDepthStencil, build);
    // The frame so far comes onto the canvas read back or copied by the GL: the same picture either way.
    Image viaCanvas;
    for (bool readsBack : {true, false}) {
        SCOPED_TRACE(readsBack ? "read back" : "copied by the GL");
        viaCanvas = drawOn(640, 1136, OffscreenGL::Buffers::Colour, build, nullptr,
                           [readsBack](GLRenderer& renderer) { renderer.setCanvasCopyReadsBack(readsBack); });
        ASSERT_FALSE(viaCanvas.rgba.empty());
        EXPECT_EQ(difference(viaCanvas, direct), "");
    }
    // The ring's inside is the field, its band yellow, the hole's inside not magenta, outside it magenta.
    frame = viaCanvas;
    EXPECT_TRUE(near(320.4f + 55.f, 600.6f, 250, 250, 0)) << "in the ring's band";
    EXPECT_FALSE(near(320.4f, 600.6f, 250, 250, 0)) << "in the ring's middle";
    EXPECT_FALSE(near(300, 200, 200, 0, 200, 40)) << "in the hole";
    EXPECT_GT(kt::countPixels(viaCanvas, 0, 640, 0, 1136,
                              [](int r, int g, int b) { return r > 150 && g < 60 && b > 150; }),
              1000)
        << "around the hole";
}

TEST_F(ClipPathsRender, FramesThatKeepClippingStartOnTheCanvasUntilTheyStop) {
    // The fixture's target is colour only. A scene with a triangle clip, drawn frame after frame: the first
    // frame moves onto the canvas when the clip comes, later ones start there; once the clip is gone, the
    // frames go back to the target itself after a while. Every frame shows the same picture as a target
    // with its own stencil.
    auto build = [&](Node* root, bool withClip) {
        addField(root);
        if (withClip) {
            DrawNode* triangle = DrawNode::create();
            const Vec2 corners[3] = {Vec2(100, 100), Vec2(540, 150), Vec2(320, 900)};
            triangle->drawPolygon(corners, 3, Color4F(1.f, 1.f, 1.f, 1.f), 0.f, Color4F(1.f, 1.f, 1.f, 1.f));
            ClippingNode* clip = ClippingNode::create(triangle);
            clip->addChild(LayerColor::create(Color4B(250, 250, 0, 200)));
            root->addChild(clip);
        }
        Sprite* after = Sprite::create(solidPNG("after.png", 40, 40, {0, 255, 255, 128}));
        after->setPosition(330.f, 610.f);
        root->addChild(after);
    };
    Image clipped =
        drawOn(640, 1136, OffscreenGL::Buffers::ColourDepthStencil, [&](Node* root) { build(root, true); });
    Image plain =
        drawOn(640, 1136, OffscreenGL::Buffers::ColourDepthStencil, [&](Node* root) { build(root, false); });
    ASSERT_FALSE(clipped.rgba.empty());
    Node* holder = Node::create();
    scene->addChild(holder);
    build(holder, true);
    std::vector<unsigned> batches;
    for (int frameNo = 0; frameNo < 3; ++frameNo) {
        SCOPED_TRACE(frameNo);
        drawFrame();
        EXPECT_EQ(difference(frame, clipped), "");
        batches.push_back(gl->getRenderer()->getLastFrameStats().batches);
    }
    EXPECT_EQ(batches[0], batches[1]) << "moved onto the canvas or started there, the same work";
    holder->removeAllChildren();
    build(holder, false);
    drawFrame();
    unsigned onCanvas = gl->getRenderer()->getLastFrameStats().batches;
    EXPECT_EQ(difference(frame, plain), "");
    for (int frameNo = 0; frameNo < 40; ++frameNo) {
        drawFrame();
    }
    EXPECT_EQ(difference(frame, plain), "");
    EXPECT_EQ(gl->getRenderer()->getLastFrameStats().batches + 1, onCanvas)
        << "no copy from the canvas any more";
}

TEST_F(ClipPathsRender, SpritesDrawTheSameOnTheColourOnlyTargetAsOnOneWithDepthAndStencil) {
    auto build = [&](Node* root) {
        root->addChild(LayerColor::create(Color4B(10, 60, 30, 255)));
        addField(root);
    };
    for (auto size : {std::pair<int, int>{640, 1136}, std::pair<int, int>{411, 733}}) {
        SCOPED_TRACE(size.first);
        Image colourOnly = drawOn(size.first, size.second, OffscreenGL::Buffers::Colour, build);
        Image withStencil = drawOn(size.first, size.second, OffscreenGL::Buffers::ColourDepthStencil, build);
        ASSERT_FALSE(colourOnly.rgba.empty());
        EXPECT_EQ(difference(colourOnly, withStencil), "");
    }
}

TEST_F(ClipPathsRender, AClipWithNothingVisibleInItDrawsNoStencilAndKeepsTheFrameOffTheCanvas) {
    // The fixture's target is colour only: a stencil clip there moves the frame onto the canvas. A clip
    // whose children are all hidden (inverted or not) costs nothing; once a child shows, it clips.
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        scene->removeAllChildren();
        addField(scene);
        drawFrame();
        const Image plain = frame;
        const unsigned plainBatches = gl->getRenderer()->getLastFrameStats().batches;

        DrawNode* triangle = DrawNode::create();
        const Vec2 corners[3] = {Vec2(100, 100), Vec2(540, 150), Vec2(320, 900)};
        triangle->drawPolygon(corners, 3, Color4F(1.f, 1.f, 1.f, 1.f), 0.f, Color4F(1.f, 1.f, 1.f, 1.f));
        ClippingNode* clip = ClippingNode::create(triangle);
        clip->setInverted(inverted);
        LayerColor* content = LayerColor::create(Color4B(250, 250, 0, 255));
        content->setVisible(false);
        clip->addChild(content);
        scene->addChild(clip);
        for (int frameNo = 0; frameNo < 2; ++frameNo) {
            drawFrame();
            EXPECT_EQ(difference(frame, plain), "");
            EXPECT_EQ(gl->getRenderer()->getLastFrameStats().batches, plainBatches) << "frame " << frameNo;
        }

        content->setVisible(true);
        drawFrame();
        EXPECT_EQ(near(320, 300, 250, 250, 0), !inverted) << "inside the triangle";
        EXPECT_EQ(near(600, 1000, 250, 250, 0), inverted) << "outside it";
        EXPECT_GT(gl->getRenderer()->getLastFrameStats().batches, plainBatches);
    }
}

} // namespace
