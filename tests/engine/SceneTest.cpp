// The node tree: drawing order, cascading, transforms, scene replacement and lifecycle.
#include "EngineTest.h"
#include "render/Renderer.h"
#include "scene/Director.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using kt::EngineTest;
using namespace ke;

// Names in the order their nodes were drawn. It is shared by all tests here and grows with every
// frame, so it is cleared in SetUp and again before a second frame is compared.
std::vector<std::string> drawn;

// Draws nothing; nodes' draw() calls are what the tests watch.
class NullRenderer : public Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
    void drawQuads(Texture2D*, const Quad*, std::size_t, BlendMode) override {}
    void drawTriangles(Texture2D*, const Vertex*, std::size_t, const uint16_t*, std::size_t,
                       BlendMode) override {}
    RenderStats getLastFrameStats() const override { return {}; }
};

class DrawRecorder : public Node {
public:
    static DrawRecorder* create(const std::string& name) {
        auto* n = createRef<DrawRecorder>();
        n->setName(name);
        return n;
    }
    void draw(Renderer*, const AffineTransform&) override { drawn.push_back(getName()); }
};

class SceneTest : public EngineTest {
protected:
    NullRenderer renderer;
    // The base fixture is set up first and taken down last, so the renderer is attached only while
    // the rest of the fixture stands.
    void SetUp() override {
        EngineTest::SetUp();
        drawn.clear();
        Director::getInstance()->setRenderer(&renderer);
    }
    void TearDown() override {
        // The renderer is a member of this fixture and dies with it, so the director, which
        // outlives the test, must not keep the pointer.
        Director::getInstance()->setRenderer(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(SceneTest, ChildrenDrawByZOrderThenArrivalAndTheParentBetweenNegativeAndPositive) {
    Node* parent = DrawRecorder::create("parent");
    scene->addChild(parent);
    parent->addChild(DrawRecorder::create("z1-first"), 1);
    parent->addChild(DrawRecorder::create("z-1"), -1);
    parent->addChild(DrawRecorder::create("z0"), 0);
    parent->addChild(DrawRecorder::create("z1-second"), 1);
    parent->addChild(DrawRecorder::create("z-5"), -5);
    Node* hidden = DrawRecorder::create("hidden");
    // Being invisible takes the whole subtree out of the drawing: neither this node nor its
    // visible child may appear in the list.
    hidden->setVisible(false);
    hidden->addChild(DrawRecorder::create("under-hidden"));
    parent->addChild(hidden, 2);
    step();
    // Negative z-orders come first in ascending order, then the parent itself, then zero and
    // above. The two nodes at 1 keep the order in which they were added.
    EXPECT_EQ(drawn, (std::vector<std::string>{"z-5", "z-1", "parent", "z0", "z1-first", "z1-second"}));

    // Changing a z-order makes the node the latest arrival among its new equals.
    parent->getChildByName("z1-first")->setLocalZOrder(1);
    drawn.clear();
    step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"z-5", "z-1", "parent", "z0", "z1-second", "z1-first"}));
}

// The button is a grandchild of the scene, so the scene finds it neither by name nor by tag, while
// its own parent does.
TEST_F(SceneTest, LookupByNameAndTagFindsDirectChildrenOnly) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a, 0, "panel");
    a->addChild(b, 0, 7);
    b->setName("button");
    EXPECT_EQ(scene->getChildByName("panel"), a);
    EXPECT_EQ(scene->getChildByName("button"), nullptr);
    EXPECT_EQ(a->getChildByTag(7), b);
    EXPECT_EQ(scene->getChildByTag(7), nullptr);
}

TEST_F(SceneTest, OpacityAndColourCascadeUnlessSwitchedOff) {
    Node* panel = Node::create();
    Node* label = Node::create();
    Node* icon = Node::create();
    scene->addChild(panel);
    panel->addChild(label);
    label->addChild(icon);
    panel->setOpacity(128);
    label->setOpacity(128);
    // The displayed value is the node's own times what the parent passes on, over 255: 128 * 128 /
    // 255 = 64.25, kept as 64.
    EXPECT_EQ(label->getDisplayedOpacity(), 64); // 128 of 128
    // The icon's own opacity is still 255, so it shows the label's 64 unchanged.
    EXPECT_EQ(icon->getDisplayedOpacity(), 64);
    panel->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(icon->getDisplayedColor(), Color3B(255, 0, 128));

    // The switch governs what a node passes down, not what it receives: the label still shows 64
    // because the panel goes on cascading, while the icon falls back to its own 255.
    label->setCascadeOpacityEnabled(false);
    EXPECT_EQ(label->getDisplayedOpacity(), 64);
    EXPECT_EQ(icon->getDisplayedOpacity(), 255);
    // Cutting the colour at the panel reaches the icon two levels below, which returns to its own
    // white.
    panel->setCascadeColorEnabled(false);
    EXPECT_EQ(icon->getDisplayedColor(), Color3B::WHITE);

    // A child added later picks up what its parent passes on.
    panel->setCascadeColorEnabled(true);
    Node* late = Node::create();
    panel->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 0, 128));
}

// The child's anchor point is (20, 10) in its own space and sits at (10, 10) in the parent, which
// doubles everything and moves it by (100, 200).
TEST_F(SceneTest, TransformsConvertPointsBothWaysAndGiveTheBoundingBox) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.f);
    Node* child = Node::create();
    child->setContentSize(Size(40, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setRotation(90.f); // clockwise
    scene->addChild(parent);
    parent->addChild(child);

    // The box is in the parent's space, before the parent's scale. A quarter turn swaps 40 x 20
    // into 20 x 40 around (10, 10), so x runs from 0 to 20 and y from -10 to 30.
    Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 0.f, 1e-4f);
    EXPECT_NEAR(box.getMinY(), -10.f, 1e-4f);
    EXPECT_NEAR(box.size.width, 20.f, 1e-4f);
    EXPECT_NEAR(box.size.height, 40.f, 1e-4f);

    // The anchor lands on the position; the right end of the node turns to point down.
    Vec2 anchorWorld = child->convertToWorldSpace(Vec2(20, 10));
    // The anchor: 10 * 2 + 100 = 120 and 10 * 2 + 200 = 220.
    EXPECT_NEAR(anchorWorld.x, 120.f, 1e-3f);
    EXPECT_NEAR(anchorWorld.y, 220.f, 1e-3f);
    Vec2 rightEnd = child->convertToWorldSpace(Vec2(40, 10));
    // The right end is 20 to the right of the anchor, which the clockwise turn makes 20 below it:
    // (10, -10) in the parent, so (120, 180) in the world.
    EXPECT_NEAR(rightEnd.x, 120.f, 1e-3f);
    EXPECT_NEAR(rightEnd.y, 180.f, 1e-3f);
    Vec2 back = child->convertToNodeSpace(rightEnd);
    EXPECT_NEAR(back.x, 40.f, 1e-3f);
    EXPECT_NEAR(back.y, 10.f, 1e-3f);
    // The AR variant measures from the anchor point instead of the lower left corner, so the
    // anchor itself gives 0.
    EXPECT_NEAR(child->convertToNodeSpaceAR(anchorWorld).x, 0.f, 1e-3f);

    // Skew parts: rotating only x shears the y axis.
    Node* skewed = Node::create();
    // Only the y axis turns: (0, 1) lands on (1, 0), while (1, 0) stays where it is.
    skewed->setRotationSkewX(90.f);
    Vec2 up = skewed->getNodeToParentTransform().apply(Vec2(0, 1));
    EXPECT_NEAR(up.x, 1.f, 1e-5f);
    EXPECT_NEAR(up.y, 0.f, 1e-5f);
    Vec2 right = skewed->getNodeToParentTransform().apply(Vec2(1, 0));
    EXPECT_NEAR(right.x, 1.f, 1e-5f);
}

// Guards the cached transform: a setter that failed to mark it stale would still give the corner
// from before the change. Add a row when a new property affects the transform.
TEST_F(SceneTest, EveryTransformChangeIsSeenAfterTheTransformWasComputed) {
    struct Change {
        const char* what;
        std::function<void(Node*)> apply;
        Vec2 cornerAfter; // where the node's (0, 0) lands in the parent
    };
    // The nodes are 10 x 20 at position (0, 0), so the corner is minus the anchor offset after
    // scale and rotation. Scale 2 about the centre gives (5, 10) * 2, so (-10, -20); a half turn
    // about the upper right corner takes (-10, -20) to (10, 20).
    const std::vector<Change> changes = {
        {"position", [](Node* n) { n->setPosition(50, 60); }, Vec2(50, 60)},
        {"anchor", [](Node* n) { n->setAnchorPoint(Vec2(1, 1)); }, Vec2(-10, -20)},
        {"size",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(40, 40));
         },
         Vec2(-20, -20)},
        {"scale",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(2.f);
         },
         Vec2(-10, -20)},
        {"scale x",
         [](Node* n) {
             n->setAnchorPoint(Vec2(1, 0));
             n->setScaleX(3.f);
         },
         Vec2(-30, 0)},
        {"rotation",
         [](Node* n) {
             n->setAnchorPoint(Vec2(1, 1));
             n->setRotation(180.f);
         },
         Vec2(10, 20)},
        {"ignore anchor",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // The anchor offset no longer moves the node, so its corner lies on the position, (0,
             // 0).
             n->setIgnoreAnchorPointForPosition(true);
         },
         Vec2(0, 0)},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Node* n = Node::create();
        n->setContentSize(Size(10, 20));
        (void)n->getNodeToParentTransform(); // computed (and cached) before the change
        c.apply(n);
        Vec2 corner = n->getNodeToParentTransform().apply(Vec2(0, 0));
        EXPECT_NEAR(corner.x, c.cornerAfter.x, 1e-4f);
        EXPECT_NEAR(corner.y, c.cornerAfter.y, 1e-4f);
    }
    // A quarter turn about the corner leaves the corner where it is, so this one is checked at the
    // far end: (10, 0) turns clockwise to (0, -10).
    Node* r = Node::create();
    r->setContentSize(Size(10, 0));
    (void)r->getNodeToParentTransform();
    r->setRotation(90.f);
    EXPECT_NEAR(r->getNodeToParentTransform().apply(Vec2(10, 0)).y, -10.f, 1e-4f);
}

TEST_F(SceneTest, LayersArePlacedByTheirLowerLeftCornerAndScaleAroundTheirCentre) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    EXPECT_EQ(layer->getContentSize(), Size(640, 1136));
    EXPECT_EQ(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
    // The centre is (320, 568) and stays put. At half size the corner is half as far from it: 320
    // - 160 = 160 and 568 - 284 = 284.
    layer->setScale(0.5f);
    Vec2 corner = layer->convertToWorldSpace(Vec2(0, 0));
    EXPECT_FLOAT_EQ(corner.x, 160.f);
    EXPECT_FLOAT_EQ(corner.y, 284.f);
}

// Writes its name and stage into a list it does not own. The destructor writes too, so the list
// has to outlive the node.
struct Lifecycle : Node {
    std::vector<std::string>* events = nullptr;
    static Lifecycle* create(std::vector<std::string>* events, const std::string& name) {
        auto* n = createRef<Lifecycle>();
        n->events = events;
        n->setName(name);
        return n;
    }
    void onEnter() override {
        Node::onEnter();
        events->push_back(getName() + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        events->push_back(getName() + ":entered");
    }
    void onExit() override {
        Node::onExit();
        events->push_back(getName() + ":exit");
    }
    ~Lifecycle() override { events->push_back(getName() + ":destroyed"); }
};

TEST_F(SceneTest, ReplacingTheSceneTakesEffectAtTheEndOfTheFrameAndReleasesTheOldOne) {
    std::vector<std::string> events;
    scene->addChild(Lifecycle::create(&events, "old"));
    // The scene is already running, so a child added to it enters at once and gets both calls.
    EXPECT_EQ(events, (std::vector<std::string>{"old:enter", "old:entered"}));
    step(); // the pool lets go of the first scene: only the director holds it now

    // Until replaceScene takes it over, nothing but the autorelease pool holds this scene, so no
    // frame may end in between. It is not running yet either, so adding a child causes no events.
    Scene* next = Scene::create();
    next->addChild(Lifecycle::create(&events, "new"));
    int ticks = 0;
    scene->schedule(
        [&](float) {
            ++ticks;
            if (ticks == 1) {
                // Called from a timer of the very scene being replaced; a switch on the spot would
                // destroy that timer while it runs.
                Director::getInstance()->replaceScene(next);
                EXPECT_EQ(Director::getInstance()->getRunningScene(), scene); // not yet
            }
        },
        "tick");
    events.clear();
    step();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next);
    // The old scene has left and been destroyed before the new one enters, so the two never
    // overlap. `scene` points to a released object from here on.
    EXPECT_EQ(events, (std::vector<std::string>{"old:exit", "old:destroyed", "new:enter", "new:entered"}));
    EXPECT_EQ(ticks, 1);
    drawn.clear();
    step(3);
    EXPECT_EQ(ticks, 1) << "the old scene's timers end with it";
    Director::getInstance()->reset(); // the new scene leaves while `events` still exists
}

// An object from create() belongs to the pool until someone retains it. The orphan goes when the
// frame ends, while addChild keeps the other one.
TEST_F(SceneTest, NodesNobodyAdoptedAreReleasedAtTheEndOfTheFrame) {
    std::vector<std::string> events;
    Lifecycle::create(&events, "orphan");
    Node* kept = Lifecycle::create(&events, "kept");
    scene->addChild(kept);
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"kept:enter", "kept:entered", "orphan:destroyed"}));
    kept->removeFromParent();
    // After the step the parent held the last reference, so removal destroys the node at once,
    // without waiting for another frame.
    EXPECT_EQ(events.back(), "kept:destroyed");
}

TEST_F(SceneTest, StoppingTheAnimationLoopStopsTimersActionsAndDrawing) {
    Node* n = DrawRecorder::create("n");
    scene->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, "t");
    Director::getInstance()->stopAnimation();
    step(10);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(drawn.empty());
    Director::getInstance()->startAnimation();
    // Two frames give two ticks and two draws, so the ten frames spent stopped are not made up
    // for.
    step(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(drawn.size(), 2u);
}

} // namespace
