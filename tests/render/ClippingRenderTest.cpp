// Stencil clipping on the GL renderer: a sprite stencil with an alpha threshold, inverted clips, nested
// clips and the state after them.
#include "RenderFixture.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "render/gl/GLRenderer.h"

namespace {

using namespace ke;
using kt::RenderTest;
using kt::Rgba;

// The tests put clips under the fixture's scene and read single pixels back: a content colour
// means the clip let it through, black means nothing was drawn there.
class ClippingRender : public RenderTest {
protected:
    // A solid green field covering the whole design area.
    static Node* greenField() { return LayerColor::create(Color4B(0, 255, 0, 255)); }
    // The corners are design coordinates as long as the node and its parents stay at the origin,
    // as they do in these tests. The red fill must not reach the screen, so a stencil painted by
    // mistake shows up in the colour checks.
    static DrawNode* box(float x0, float y0, float x1, float y1) {
        DrawNode* d = DrawNode::create();
        d->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(1.f, 0.f, 0.f, 1.f));
        return d;
    }
};

TEST_F(ClippingRender, SpriteStencilWithAlphaThresholdShowsContentOnlyWhereTheStencilIsSolidEnough) {
    // 100 x 100 stencil at (320, 568): opaque left half, alpha 20 (below 0.1) right half.
    std::string stencilPath = makePNG("stencil.png", 100, 100, [](int x, int) {
        // Alpha 20 of 255 is about 0.078, just under the 0.1 set below. The magenta would show if
        // the stencil itself were painted.
        return x < 50 ? Rgba{255, 0, 255, 255} : Rgba{255, 0, 255, 20};
    });
    ClippingNode* clip = ClippingNode::create();
    Sprite* stencil = Sprite::create(stencilPath);
    // The sprite is centred on its position, so it covers x 270..370 and y 518..618, with the
    // alpha step at x = 320.
    stencil->setPosition(320, 568);
    clip->setStencil(stencil);
    clip->setAlphaThreshold(0.1f);
    clip->addChild(greenField());
    scene->addChild(clip);
    drawFrame();
    EXPECT_TRUE(near(290, 568, 0, 255, 0)) << "inside, stencil opaque";
    EXPECT_TRUE(near(350, 568, 0, 0, 0)) << "inside, stencil below the threshold";
    EXPECT_TRUE(near(200, 568, 0, 0, 0)) << "outside the stencil";
    EXPECT_TRUE(near(290, 700, 0, 0, 0)) << "outside the stencil";

    // Without a threshold the stencil's whole rectangle clips.
    clip->setAlphaThreshold(1.f);
    // The same tree is drawn again, so the new threshold has to take effect on a clip that has
    // already been drawn: x = 350 turns from black to green.
    drawFrame();
    EXPECT_TRUE(near(350, 568, 0, 255, 0));
    EXPECT_TRUE(near(200, 568, 0, 0, 0));
}

TEST_F(ClippingRender, InvertedClipShowsContentOutsideTheStencil) {
    ClippingNode* clip = ClippingNode::create(box(100, 100, 200, 200));
    clip->setInverted(true);
    // The box is filled with alpha 1, so a threshold this small keeps all of it in the stencil.
    // The test thus covers inversion and a threshold together.
    clip->setAlphaThreshold(0.0001f);
    clip->addChild(greenField());
    scene->addChild(clip);
    drawFrame();
    // This point is in the box, now a hole; the next two lie just left of it and just above it.
    EXPECT_TRUE(near(150, 150, 0, 0, 0));
    EXPECT_TRUE(near(50, 150, 0, 255, 0));
    EXPECT_TRUE(near(150, 250, 0, 255, 0));
}

// A missing stencil acts as an empty shape: the plain clip hides all its content, the inverted one
// hides none.
TEST_F(ClippingRender, WithoutAStencilNothingShowsUnlessInverted) {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(greenField());
    scene->addChild(clip);
    drawFrame();
    EXPECT_TRUE(near(320, 568, 0, 0, 0));
    clip->setInverted(true);
    drawFrame();
    EXPECT_TRUE(near(320, 568, 0, 255, 0));
}

TEST_F(ClippingRender, NestedClipsShowOnlyWhereEveryLevelAllowsAndUnwindCleanly) {
    // outer: x 100..300; inner: x 200..400 (both y 100..300); a sibling drawn after the inner clip but
    // inside the outer one; and a sprite drawn after every clip.
    ClippingNode* outer = ClippingNode::create(box(100, 100, 300, 300));
    scene->addChild(outer);
    ClippingNode* inner = ClippingNode::create(box(200, 100, 400, 300));
    inner->addChild(greenField());
    outer->addChild(inner);
    // A strip at y 250..300 across the full width, drawn after the inner clip. If the inner clip
    // did not restore the outer one's state, the strip would vanish at x = 150 or show at x = 350.
    LayerColor* afterInner = LayerColor::create(Color4B(0, 0, 255, 255), 640, 50);
    afterInner->setPosition(0, 250);
    outer->addChild(afterInner);
    ClippingNode* invertedInner = ClippingNode::create(box(120, 120, 140, 140));
    invertedInner->setInverted(true);
    LayerColor* field = LayerColor::create(Color4B(255, 255, 0, 255), 100, 100);
    field->setPosition(100, 100);
    invertedInner->addChild(field);
    // Order -1 draws this clip before the other children of the outer one, so its inverted state
    // must also be undone before the inner clip starts.
    outer->addChild(invertedInner, -1);
    LayerColor* unclipped = LayerColor::create(Color4B(255, 255, 255, 255), 50, 50);
    unclipped->setPosition(500, 500);
    scene->addChild(unclipped);
    drawFrame();
    EXPECT_TRUE(near(250, 200, 0, 255, 0)) << "inside both";
    EXPECT_TRUE(near(150, 180, 255, 255, 0)) << "inside the outer only: the inverted inner's field";
    EXPECT_TRUE(near(130, 130, 0, 0, 0)) << "the inverted inner's hole";
    EXPECT_TRUE(near(350, 200, 0, 0, 0)) << "inside the inner only";
    EXPECT_TRUE(near(50, 200, 0, 0, 0)) << "outside both";
    EXPECT_TRUE(near(150, 275, 0, 0, 255)) << "after the inner clip, still in the outer";
    EXPECT_TRUE(near(350, 275, 0, 0, 0)) << "after the inner clip, outside the outer";
    EXPECT_TRUE(near(525, 525, 255, 255, 255)) << "after every clip";
    // Entering and leaving clips must balance, or the next frame would start at the wrong depth.
    EXPECT_EQ(gl->getRenderer()->getClipDepth(), 0);
}

// Nests one clip more than the renderer's limit. The stencils all cover the design area, so the
// pixel shows that the innermost content was not dropped, and the log line shows that the limit
// was really hit.
TEST_F(ClippingRender, ClipsDeeperThanTheStencilBitsDrawTheirContent) {
    Node* parent = scene;
    for (int i = 0; i < Renderer::kMaxClipDepth + 1; ++i) {
        ClippingNode* clip = ClippingNode::create(box(0, 0, 640, 1136));
        parent->addChild(clip);
        parent = clip;
    }
    parent->addChild(greenField());
    drawFrame();
    EXPECT_TRUE(near(320, 568, 0, 255, 0));
    EXPECT_TRUE(log.contains("drawn unclipped"));
}

TEST_F(ClippingRender, StencilChildrenAndActionsFollowTheClippingNode) {
    Node* stencil = Node::create();
    stencil->addChild(box(100, 100, 200, 200));
    stencil->addChild(box(300, 100, 400, 200));
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->addChild(greenField());
    scene->addChild(clip);
    // The stencil was handed to create(), not to addChild(), so the clipping node itself has to
    // pass on entering the scene.
    EXPECT_TRUE(stencil->isRunning());
    drawFrame();
    EXPECT_TRUE(near(150, 150, 0, 255, 0));
    EXPECT_TRUE(near(350, 150, 0, 255, 0));
    // The gap between the two boxes, x 200..300, which shows that the children form the stencil
    // and not a rectangle around them.
    EXPECT_TRUE(near(250, 150, 0, 0, 0));
    // Keeps the stencil alive past the removal of its clip, so that it can still be asked whether
    // it runs.
    RefPtr<Node> keep(stencil);
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
}

} // namespace

namespace {

using namespace ke;

// The window falls back to desktop GL 2.1 with the same shaders when GL ES is not to be had.
TEST_F(ClippingRender, DesktopGlFallbackDrawsTheSamePicture) {
    std::unique_ptr<OffscreenGL> desktop =
        OffscreenGL::create(640, 1136, Size(640.f, 1136.f), GLRenderer::Api::DesktopGL21);
    if (!desktop) {
        GTEST_SKIP() << "no desktop GL through EGL here: " << log.dump();
    }
    // From here the desktop renderer draws, while the fixture's `gl` still exists. The frame has
    // to be read from `desktop`, which is why drawFrame(), which reads `gl`, is not used below.
    desktop->install();
    std::string stencilPath = makePNG("stencil.png", 100, 100, [](int x, int) {
        return x < 50 ? kt::Rgba{255, 0, 255, 255} : kt::Rgba{255, 0, 255, 20};
    });
    ClippingNode* clip = ClippingNode::create();
    Sprite* stencil = Sprite::create(stencilPath);
    stencil->setPosition(320, 568);
    clip->setStencil(stencil);
    clip->setAlphaThreshold(0.1f);
    clip->addChild(greenField());
    scene->addChild(clip);
    // Half-transparent red over black gives about 128. Multiplying by alpha twice would give about
    // 64, and not at all 255.
    Sprite* half = Sprite::create(solidPNG("half.png", 20, 20, {255, 0, 0, 128}));
    half->setPosition(100, 100);
    scene->addChild(half);
    step();
    frame = desktop->readPixels();
    EXPECT_TRUE(near(290, 568, 0, 255, 0));
    EXPECT_TRUE(near(350, 568, 0, 0, 0));
    EXPECT_TRUE(near(200, 568, 0, 0, 0));
    EXPECT_TRUE(near(100, 100, 128, 0, 0));
    // The scene is emptied and one more frame run while the desktop context still exists. Only
    // then is it destroyed and the fixture's `gl` installed again, the one TearDown() releases.
    scene->removeAllChildren();
    step();
    desktop.reset();
    gl->install();
}

} // namespace
