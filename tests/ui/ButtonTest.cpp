// The push button: which presses reach the handler and as what, enabled / bright / visible states,
// swallowing, the pressed look and zoom, images giving the size.
#include "ui/Button.h"
#include "EngineTest.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "io/FileUtils.h"
#include "render/Image.h"
#include "scene/Director.h"

namespace {

using namespace ke;
using Type = ui::Widget::TouchEventType;

// Drives a button with simulated touches and compares the events its handler hears. Events are
// stored as numbers: 0 began, 1 moved, 2 ended, 3 cancelled, so a plain tap reads {0, 2}. A press
// belongs to the button if it began inside the box, and it finishes with either 2 or 3. The
// fixture's button sits at z-order 1, which leaves room for a listener beneath it and other
// buttons above. The image tests reuse the fixture with pictures written to the temp folder.
class ButtonTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        button = ui::Button::create();
        button->setContentSize(Size(100, 50));
        button->setPosition(200, 300); // box 150..250 x 275..325
        button->addTouchEventListener([this](Ref* sender, Type type) {
            EXPECT_EQ(sender, button);
            events.push_back(static_cast<int>(type));
        });
        scene->addChild(button, 1);
    }

    // A claiming listener on a node drawn beneath the button.
    void listenBeneath() {
        Node* below = Node::create();
        scene->addChild(below, 0);
        auto* l = EventListenerTouchOneByOne::create();
        // Returning true claims the touch. Only beginnings are counted, so one tap that gets
        // through adds 1.
        l->onTouchBegan = [this](Touch*, Event*) {
            ++beneath;
            return true;
        };
        // Tied to the node, the listener is ranked by where the node is drawn, so the button at
        // z-order 1 is asked first.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, below);
    }

    ui::Button* button = nullptr;
    std::vector<int> events;
    int beneath = 0;
    const Vec2 inside{200, 300};
    const Vec2 outside{400, 300};
};

TEST_F(ButtonTest, ATapInsideIsBeganThenEnded) {
    run.tap(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
    run.tap(Vec2(151, 276)); // just inside the corner
    EXPECT_EQ(events, (std::vector<int>{0, 2, 0, 2}));
    // One unit left of the box edge at 150, so the count stays at 4.
    run.tap(Vec2(149, 300));
    EXPECT_EQ(events.size(), 4u);
}

// The place of release decides how a press finishes. The move is still reported although it leaves
// the box, giving {0, 1, 3}.
TEST_F(ButtonTest, APressReleasedOutsideIsCancelledNeverEnded) {
    run.touchDown(inside);
    EXPECT_TRUE(button->isHighlighted());
    run.touchMove(outside);
    EXPECT_FALSE(button->isHighlighted()) << "the pressed look goes while the finger is outside";
    run.touchUp(outside);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 3}));
}

// Leaving the box does not give up the press: both moves are reported, the pressed look returns,
// and the release counts as a normal end.
TEST_F(ButtonTest, APressThatLeavesAndComesBackEndsInside) {
    run.touchDown(inside);
    run.touchMove(outside);
    run.touchMove(inside);
    EXPECT_TRUE(button->isHighlighted());
    run.touchUp(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTest, ATouchBegunOutsideThatSlidesInIsNotThePress) {
    run.touchDown(outside);
    run.touchMove(inside);
    run.touchUp(inside);
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, ASystemCancelIsCancelled) {
    run.touchDown(inside);
    run.touchCancel(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

TEST_F(ButtonTest, ADisabledButtonGetsNothingAndShowsItsDisabledLook) {
    button->setEnabled(false);
    EXPECT_EQ(button->getLook(), ui::Button::Look::Disabled);
    // Tries a tap as well as a drag out of the box, since a disabled button must not send a cancel
    // for a press it never took.
    run.tap(inside);
    run.touchDown(inside);
    run.touchMove(outside);
    run.touchUp(outside);
    EXPECT_TRUE(events.empty());
    button->setEnabled(true);
    EXPECT_EQ(button->getLook(), ui::Button::Look::Normal);
    run.tap(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
}

// Bright controls the look alone, unlike enabled, which controls the look and the touches.
TEST_F(ButtonTest, BrightOffDimsButStillTakesTouches) {
    button->setBright(false);
    EXPECT_EQ(button->getLook(), ui::Button::Look::Disabled);
    run.tap(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
}

// The handler must hear exactly one cancel, and the later release must add nothing, or code that
// started something on the press would be left waiting or told twice.
TEST_F(ButtonTest, DisabledOrHiddenWhileHeldCancelsThePress) {
    run.touchDown(inside);
    button->setEnabled(false);
    run.touchUp(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
    button->setEnabled(true);
    events.clear();
    run.touchDown(inside);
    button->setVisible(false);
    run.touchUp(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

TEST_F(ButtonTest, AnInvisibleButtonOrOneUnderAnInvisibleParentGetsNothingAndLetsTheTouchThrough) {
    listenBeneath();
    button->setVisible(false);
    run.tap(inside);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(beneath, 1);

    Node* parent = Node::create();
    scene->addChild(parent, 2);
    Node* middle = Node::create();
    parent->addChild(middle);
    auto* nested = ui::Button::create();
    nested->setContentSize(Size(100, 50));
    nested->setPosition(200, 300);
    int nestedEvents = 0;
    nested->addTouchEventListener([&](Ref*, Type) { ++nestedEvents; });
    middle->addChild(nested);
    // The flag is cleared two levels up; the nested button's own flag stays true, so the whole
    // chain of parents has to be consulted.
    parent->setVisible(false);
    run.tap(inside);
    EXPECT_EQ(nestedEvents, 0);
    parent->setVisible(true);
    run.tap(inside);
    // One tap is two events, began and ended.
    EXPECT_EQ(nestedEvents, 2);
}

TEST_F(ButtonTest, SwallowsItsTouchesUnlessToldNot) {
    listenBeneath();
    run.tap(inside);
    EXPECT_EQ(beneath, 0);
    run.tap(outside);
    EXPECT_EQ(beneath, 1) << "a touch outside the button is not the button's";
    // Without swallowing both hear the touch: the button gets its two events and the count beneath
    // rises from 1 to 2.
    button->setSwallowTouches(false);
    run.tap(inside);
    EXPECT_EQ(beneath, 2);
    EXPECT_EQ(events, (std::vector<int>{0, 2, 0, 2}));
}

TEST_F(ButtonTest, TheButtonDrawnOnTopTakesAnOverlappingPress) {
    auto* top = ui::Button::create();
    top->setContentSize(Size(100, 50));
    // This box spans 170..270 in x and the lower one 150..250, so x = 200 hits both while x = 160
    // hits the lower one alone.
    top->setPosition(220, 300);
    int topEvents = 0;
    top->addTouchEventListener([&](Ref*, Type) { ++topEvents; });
    scene->addChild(top, 2);
    run.tap(Vec2(200, 300));
    EXPECT_EQ(topEvents, 2);
    EXPECT_TRUE(events.empty());
    run.tap(Vec2(160, 300)); // only the lower button is there
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
}

TEST_F(ButtonTest, HitTestFollowsTheWorldTransform) {
    Node* holder = Node::create();
    holder->setScale(2.f);
    holder->setPosition(0, 0);
    scene->addChild(holder, 3);
    auto* b = ui::Button::create();
    b->setContentSize(Size(20, 20));
    b->setPosition(100, 100); // world box 180..220 x 180..220
    int n = 0;
    b->addTouchEventListener([&](Ref*, Type) { ++n; });
    holder->addChild(b);
    run.tap(Vec2(215, 215));
    EXPECT_EQ(n, 2);
    // This point is inside the box before the parent's scale is applied (90..110), so a test in
    // local coordinates would wrongly hit.
    run.tap(Vec2(105, 105));
    EXPECT_EQ(n, 2);
    b->setRotation(45.f);
    // Half the diagonal is 20 x 1.414 = 28.3, so the corner reaches 228.3; y = 226 would miss the
    // unrotated square, which stops at 220.
    run.tap(Vec2(200, 226)); // the rotated square's top corner reaches about 228
    EXPECT_EQ(n, 4);
}

TEST_F(ButtonTest, AHandlerMayRemoveTheButtonOrReplaceItself) {
    // Setting a listener replaces the one from SetUp; were both kept, each event would be recorded
    // twice.
    button->addTouchEventListener([this](Ref*, Type type) {
        events.push_back(static_cast<int>(type));
        if (type == Type::ENDED) {
            // The button leaves the scene in the middle of its own callback, so dispatch must cope
            // with that. The test does not use the pointer afterwards.
            button->removeFromParent();
        }
    });
    run.tap(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
    step(2);
    run.tap(inside);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ButtonTest, RemovedWhileHeldIsCancelledAndAButtonOutsideTheSceneHearsNothing) {
    // The scene's reference goes with the removal; this one keeps the button alive until it is
    // added again. It is given back at the end, when the scene holds the button once more.
    button->retain();
    run.touchDown(inside);
    button->removeFromParentAndCleanup(false);
    run.touchUp(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
    run.tap(inside);
    EXPECT_EQ(events.size(), 2u);
    scene->addChild(button);
    run.tap(inside);
    EXPECT_EQ(events, (std::vector<int>{0, 3, 0, 2})) << "back in the scene, it listens again";
    button->release();
}

class ButtonImageTest : public ButtonTest {
protected:
    std::string png(const std::string& name, int w, int h) {
        Image image;
        image.width = w;
        image.height = h;
        // The cast comes first so that the product is computed in size_t and not in int.
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
        std::string error;
        std::string path = dir->file(name);
        EXPECT_TRUE(writePNG(path, image, error)) << error;
        return path;
    }
};

TEST_F(ButtonImageTest, TheNormalImageGivesTheSizeAndTheLookFollowsThePress) {
    auto* b = ui::Button::create(png("n.png", 80, 30), png("p.png", 80, 30), png("d.png", 80, 30));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->hasNormalImage());
    EXPECT_EQ(b->getContentSize(), Size(80, 30));
    // The box is now 280..360 in x, so the move to 365 below ends 5 outside it.
    b->setPosition(320, 600);
    b->setPressedActionEnabled(true);
    b->setZoomScale(0.5f);
    scene->addChild(b, 5);
    EXPECT_EQ(b->getLook(), ui::Button::Look::Normal);
    EXPECT_EQ(b->getImagePath(), dir->file("n.png"));
    run.touchDown(Vec2(320, 600));
    EXPECT_EQ(b->getLook(), ui::Button::Look::Pressed);
    EXPECT_EQ(b->getImagePath(), dir->file("p.png"));
    // Zoom grows the picture, not the box: a point just outside the box still counts as outside.
    run.touchMove(Vec2(365, 600));
    EXPECT_EQ(b->getLook(), ui::Button::Look::Normal);
    run.touchUp(Vec2(365, 600));
    b->setEnabled(false);
    EXPECT_EQ(b->getImagePath(), dir->file("d.png"));
}

TEST_F(ButtonImageTest, MissingImagesAreLoggedAndTheButtonStillWorks) {
    auto* b = ui::Button::create("image/none.png");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->hasNormalImage());
    EXPECT_TRUE(log.contains("image/none.png")) << log.dump();
    // No image means no size, so the box has to be set by hand before the button can be hit.
    b->setContentSize(Size(10, 10));
    b->setPosition(50, 50);
    int n = 0;
    // Adds 1 for an end and 0 for other events.
    b->addTouchEventListener([&](Ref*, Type t) { n += t == Type::ENDED; });
    scene->addChild(b, 5);
    run.tap(Vec2(50, 50));
    EXPECT_EQ(n, 1);
}

} // namespace
