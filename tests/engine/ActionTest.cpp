// Action timing and chaining on the virtual clock.
#include "EngineTest.h"
#include "action/ActionManager.h"
#include "action/Actions.h"
#include "scene/Director.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using kt::EngineTest;
using namespace ke;

class ActionTest : public EngineTest {
protected:
    // A plain pointer without a retain: the scene holds the node as its child, so a test that
    // removes the node must not go on using this pointer.
    Node* node = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        node = Node::create();
        scene->addChild(node);
    }
};

// One row of the table below: how to build an action, how long it should last, and two predicates
// that pin its end to a single frame.
struct TimingCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    // A factory rather than a finished action, so each action is created just before the loop runs
    // it on the freshly reset node.
    float duration;
    std::function<bool(const Node*)> atEnd;     // the exact end state
    std::function<bool(const Node*)> beforeEnd; // true one frame before the end
};

// Steps to one frame before the end, where the action must be short of its target and still
// counted as running. One more frame must then bring the exact end value and drop the action from
// the count. The end values are compared with ==, so an interpolation that stops a rounding error
// away from its target fails here.
TEST_F(ActionTest, EachActionEndsOnTheFirstFrameReachingItsDurationExactlyOnItsEndValue) {
    const std::vector<TimingCase> cases = {
        {"MoveTo", [] { return MoveTo::create(0.5f, Vec2(100, -40)); }, 0.5f,
         [](const Node* n) { return n->getPosition() == Vec2(100, -40); },
         [](const Node* n) { return n->getPosition() != Vec2(100, -40); }},
        {"MoveBy", [] { return MoveBy::create(1.f, Vec2(30, 60)); }, 1.f,
         [](const Node* n) { return n->getPosition() == Vec2(30, 60); },
         [](const Node* n) { return n->getPosition().y < 60.f; }},
        {"ScaleTo", [] { return ScaleTo::create(0.2f, 1.2f); }, 0.2f,
         [](const Node* n) { return n->getScaleX() == 1.2f && n->getScaleY() == 1.2f; },
         [](const Node* n) { return n->getScaleX() < 1.2f; }},
        {"ScaleToXY", [] { return ScaleTo::create(0.25f, 2.f, 0.5f); }, 0.25f,
         [](const Node* n) { return n->getScaleX() == 2.f && n->getScaleY() == 0.5f; },
         [](const Node* n) { return n->getScaleX() < 2.f; }},
        {"RotateTo", [] { return RotateTo::create(0.1f, -6.f); }, 0.1f,
         [](const Node* n) { return n->getRotation() == -6.f && n->getRotationSkewY() == -6.f; },
         [](const Node* n) { return n->getRotation() > -6.f; }},
        {"RotateBy", [] { return RotateBy::create(5.f, 360.f); }, 5.f,
         [](const Node* n) { return n->getRotation() == 360.f; },
         [](const Node* n) { return n->getRotation() < 360.f; }},
        {"FadeOut", [] { return FadeOut::create(0.3f); }, 0.3f,
         [](const Node* n) { return n->getOpacity() == 0; },
         [](const Node* n) { return n->getOpacity() > 0; }},
        {"FadeTo", [] { return FadeTo::create(0.4f, 128); }, 0.4f,
         [](const Node* n) { return n->getOpacity() == 128; },
         [](const Node* n) { return n->getOpacity() > 128; }},
        {"TintTo", [] { return TintTo::create(0.5f, 10, 20, 30); }, 0.5f,
         [](const Node* n) { return n->getColor() == Color3B(10, 20, 30); },
         [](const Node* n) { return n->getColor() != Color3B(10, 20, 30); }},
        {"EaseIn", [] { return EaseIn::create(MoveTo::create(1.f, Vec2(50, 0)), 2.f); }, 1.f,
         [](const Node* n) { return n->getPosition() == Vec2(50, 0); },
         [](const Node* n) { return n->getPosition().x < 50.f; }},
        {"Sequence",
         [] { return Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.5f, Vec2(9, 9))); }, 1.f,
         [](const Node* n) { return n->getPosition() == Vec2(9, 9); },
         [](const Node* n) { return n->getPosition() != Vec2(9, 9); }},
        {"Spawn", [] { return Spawn::create(MoveTo::create(0.5f, Vec2(5, 5)), ScaleTo::create(1.f, 3.f)); },
         1.f, [](const Node* n) { return n->getPosition() == Vec2(5, 5) && n->getScale() == 3.f; },
         [](const Node* n) { return n->getScale() < 3.f; }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.25f, Vec2(1, 0)), 4); }, 1.f,
         [](const Node* n) { return n->getPosition() == Vec2(4, 0); },
         [](const Node* n) { return n->getPosition().x < 4.f; }},
    };
    // All rows share one node, so everything an earlier row may have changed is put back first.
    // MoveBy and RotateBy are relative and reach their expected values only from zero, and the
    // fades need to start from 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->stopAllActions();
        node->setPosition(0, 0);
        node->setScale(1.f);
        node->setRotation(0.f);
        node->setOpacity(255);
        node->setColor(Color3B::WHITE);
        node->runAction(c.make());
        // Rounds instead of truncating, because a product such as 0.3f * 60 need not be exactly 18
        // in floating point, and a result just below it would lose a whole frame.
        const int frames = static_cast<int>(std::lround(c.duration * 60.f));
        // For MoveTo this is 29 of 30 frames, which leaves the node 1/30 of the way short of its
        // target.
        step(frames - 1);
        EXPECT_TRUE(c.beforeEnd(node));
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        step();
        EXPECT_TRUE(c.atEnd(node));
        // The action must leave the count in the same frame that sets its end value, not in the
        // one after.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "still running on the frame it reached its end";
    }
}

// The whole run takes eight frames of 0.1 s. The delay and the move need 0.75 s together, so the
// move is still running at 0.7 s and ends in the frame that reaches 0.8 s.
TEST_F(ActionTest, SequenceRunsInstantStepsAtTheRightMomentAndHandsOverLeftoverTime) {
    std::vector<double> calls;
    node->setVisible(false);
    run.setFrameSeconds(0.1f);
    // 0.25 s of delay: the callback fires in the frame that crosses 0.25 s (t = 0.3), and the move that
    // follows already has 0.05 s of that frame.
    node->runAction(Sequence::create(DelayTime::create(0.25f), Show::create(),
                                     CallFunc::create([&] { calls.push_back(run.time()); }),
                                     MoveBy::create(0.5f, Vec2(100, 0)), nullptr));
    // At 0.2 s the delay has 0.05 s to go, so neither of the instant steps behind it may have run
    // yet.
    step(2);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(calls.empty());
    step();
    EXPECT_TRUE(node->isVisible());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-3f); // 0.05 of 0.5 s
    // Frames four to eight. The move already had 0.05 s, so five more frames offer it 0.55 s, more
    // than the 0.5 s it lasts.
    step(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// One row of the hand-over table: an action, the frame length and count to run it with, and the
// state expected afterwards. The long frames make an action end well inside a frame, so that lost
// leftover time shows as a clearly wrong position.
struct LeftoverCase {
    const char* name;
    std::function<Action*()> make;
    float frameSeconds;
    int frames;
    Vec2 position; // where the node is after those frames
    float rotation;
    // Zero when the frames cover the whole action, as in the repeat run to its end; one when the
    // action is still under way.
    unsigned int running; // actions still running
};

// A spawn lasts as long as its longest member, so only the time past that member may be passed on.
// Passing on what is left after a shorter member would start the next action too early.
TEST_F(ActionTest, SpawnHandsTheTimeLeftOverPastItsLongestActionToWhatFollowsIt) {
    const std::vector<LeftoverCase> cases = {
        // The spawn ends at 0.5 s in the second frame of 0.4 s; the move after it already has 0.3 s.
        {"sequence: spawn, then a move",
         [] {
             // The turn ends at 0.3 s but the move in the spawn lasts until 0.5 s, so the next
             // move gets 0.8 - 0.5 = 0.3 s and rises 30 of its 100 units.
             return Sequence::create(
                 Spawn::create(MoveBy::create(0.5f, Vec2(10, 0)), RotateBy::create(0.3f, 90.f)),
                 MoveBy::create(1.f, Vec2(0, 100)));
         },
         0.4f, 2, Vec2(10, 30), 90.f, 1u},
        // A spawn of instants takes no time: the whole frame goes to the move.
        {"sequence: spawn of instants, then a move",
         [] {
             return Sequence::create(Spawn::create(Show::create(), CallFunc::create([] {})),
                                     MoveBy::create(1.f, Vec2(0, 100)));
         },
         0.25f, 1, Vec2(0, 25), 0.f, 1u},
        // 0.1 s of the first move, 0.4 s to the spawn (done at 0.3 s by its delay), 0.1 s to the last move.
        {"sequence: move, spawn, move in one frame",
         [] {
             // The last move gets 0.1 s of its 0.5 s, which is 20 of its 100 units; with the 1
             // from the first move, x is 21.
             return Sequence::create(
                 MoveBy::create(0.1f, Vec2(1, 0)),
                 Spawn::create(MoveBy::create(0.2f, Vec2(0, 10)), DelayTime::create(0.3f)),
                 MoveBy::create(0.5f, Vec2(100, 0)));
         },
         0.5f, 1, Vec2(21, 10), 0.f, 1u},
        // Each round of 0.25 s hands 0.15 s of a 0.4 s frame to the next round.
        {"repeat of a spawn, one frame",
         [] {
             // Round one takes 0.25 s and gives x = 4. Round two gets the other 0.15 s, adding 4 *
             // 0.15 / 0.25 = 2.4, and its turn of 0.1 s is complete, hence 180 degrees.
             return Repeat::create(
                 Spawn::create(MoveBy::create(0.25f, Vec2(4, 0)), RotateBy::create(0.1f, 90.f)), 3);
         },
         0.4f, 1, Vec2(6.4f, 0), 180.f, 1u},
        {"repeat of a spawn, to its end",
         [] {
             // Two frames give 0.8 s, while three rounds need 0.75 s. The repeat therefore ends
             // inside the second frame, and the spare 0.05 s must not start a fourth round.
             return Repeat::create(
                 Spawn::create(MoveBy::create(0.25f, Vec2(4, 0)), RotateBy::create(0.1f, 90.f)), 3);
         },
         0.4f, 2, Vec2(12, 0), 270.f, 0u},
        // 0.07 s a round does not divide the 1/60 s frame: 2380 whole rounds in 10000 frames, and the move
        // of the 2381st is done.
        {"repeat forever of a spawn, 10000 frames",
         [] {
             // 10000 frames are 166.667 s and 2380 rounds take 166.6 s. That leaves about 0.067 s
             // for the next round, enough for its move of 0.03 s but not for its delay of 0.07 s.
             return RepeatForever::create(
                 Spawn::create(MoveBy::create(0.03f, Vec2(1, 0)), DelayTime::create(0.07f)));
         },
         1.f / 60.f, 10000, Vec2(2381, 0), 0.f, 1u},
    };
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Most rows end with their action still running; it has to go before the next row, or it
        // would keep moving the node and add to the running count.
        node->stopAllActions();
        node->setPosition(0, 0);
        node->setRotation(0.f);
        run.setFrameSeconds(c.frameSeconds);
        node->runAction(c.make());
        step(c.frames);
        // Compared with a tolerance, unlike the end values in the timing table, because many of
        // these positions are partway through a move and come from sums of fractional frame times.
        EXPECT_NEAR(node->getPositionX(), c.position.x, 1e-3f);
        EXPECT_NEAR(node->getPositionY(), c.position.y, 1e-3f);
        EXPECT_NEAR(node->getRotation(), c.rotation, 1e-3f);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.running);
    }
}

// Counts completed loops, since the callback is the last step of the sequence. If each loop were
// rounded up to whole frames it would take 5 of them instead of 4.2, and 10000 frames would hold
// only 2000 loops.
TEST_F(ActionTest, RepeatForeverSequenceDoesNotDriftOver10000Frames) {
    // 0.07 s per loop does not divide the 1/60 s frame: without hand-over, every loop would lose time.
    int loops = 0;
    node->runAction(RepeatForever::create(Sequence::create(
        MoveBy::create(0.03f, Vec2(1, 0)), DelayTime::create(0.04f), CallFunc::create([&] { ++loops; }))));
    step(10000);
    const double elapsed = 10000.0 / 60.0;
    // 166.667 / 0.07 is 2380.95; the cast drops the unfinished loop and leaves 2380.
    EXPECT_EQ(loops, static_cast<int>(elapsed / 0.07));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// Runs from both starting states, because a blink that simply ended by showing the node would pass
// for a visible one and fail for a hidden one.
TEST_F(ActionTest, BlinkEndsInTheVisibilityItStartedWith) {
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible);
        node->setVisible(startVisible);
        node->runAction(Blink::create(1.f, 5));
        int toggles = 0;
        bool last = node->isVisible();
        // 60 frames are exactly the blink's 1 s. Comparing visibility with the previous frame
        // counts changes of state, so a toggle undone within a single frame would be missed; ten
        // toggles in 60 frames leave about six frames for each.
        for (int i = 0; i < 60; ++i) {
            step();
            toggles += node->isVisible() != last;
            last = node->isVisible();
        }
        EXPECT_EQ(node->isVisible(), startVisible);
        EXPECT_EQ(toggles, 10); // 5 blinks: 5 times away and 5 times back
    }
}

// The blink runs for its 30 frames and then hands over to the callback inside the same sequence.
// The node must already be visible when the callback looks, so the blink has to restore it before
// the next step runs; the check after 40 frames confirms that it stays so.
TEST_F(ActionTest, BlinkStoppedEarlyByItsSequenceRestoresVisibility) {
    node->runAction(Sequence::create(Blink::create(0.5f, 3),
                                     CallFuncN::create([](Node* n) { EXPECT_TRUE(n->isVisible()); })));
    step(40);
    EXPECT_TRUE(node->isVisible());
}

// The first step of the sequence takes its own node out of the scene while the manager is stepping
// that node's actions. Both the rest of the sequence and the separate move must be gone
// afterwards.
TEST_F(ActionTest, CallbackMayStopActionsAndRemoveItsOwnNode) {
    int after = 0;
    node->runAction(Sequence::create(CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                     CallFunc::create([&] { ++after; }), nullptr));
    node->runAction(MoveBy::create(1.f, Vec2(10, 0)));
    step(3);
    // Asks the scene and the manager rather than the node, which nothing in this test retains
    // after its removal.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActions(), 0u);
    // Either outcome is accepted for the second callback: it may still run in the frame of the
    // removal or be skipped, but it must not run twice.
    EXPECT_LE(after, 1);
}

TEST_F(ActionTest, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
    Node* loose = Node::create();
    // The node has no parent for the first 20 frames, so the test holds its own reference until
    // the release at the end.
    loose->retain();
    loose->runAction(MoveTo::create(0.1f, Vec2(10, 10)));
    // More than three times the 6 frames the move needs; any time that counted outside the scene
    // would show in the position.
    step(20);
    EXPECT_EQ(loose->getPosition(), Vec2(0, 0));
    scene->addChild(loose);
    // Exactly the full length of the move, so the 20 frames of waiting must not have shortened or
    // delayed it.
    step(6);
    EXPECT_EQ(loose->getPosition(), Vec2(10, 10));
    loose->release();
}

// Stops a finite and an endless action halfway through a second. The position must then stay
// exactly equal, neither going on nor jumping to the end value of the move.
TEST_F(ActionTest, StopAllActionsFreezesTheNodeWhereItIs) {
    node->runAction(MoveTo::create(1.f, Vec2(60, 0)));
    node->runAction(RepeatForever::create(RotateBy::create(1.f, 360.f)));
    step(30);
    node->stopAllActions();
    Vec2 at = node->getPosition();
    step(30);
    EXPECT_EQ(node->getPosition(), at);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, LongFramesStillLandOnTheEndValueAndChainCorrectly) {
    run.setFrameSeconds(0.7f);
    node->runAction(Sequence::create(MoveTo::create(0.5f, Vec2(1, 1)), MoveTo::create(0.5f, Vec2(2, 2))));
    step();
    // The second move starts from (1, 1), where the first one ended, not from where the node stood
    // when the sequence began: 1 + 0.2 / 0.5 = 1.4.
    EXPECT_NEAR(node->getPositionX(), 1.4f, 1e-4f); // 0.2 s into the second move
    step();
    EXPECT_EQ(node->getPosition(), Vec2(2, 2));
}

// Fades and tints show the nearest whole value of the exact blend on every frame, halves rounding up.
TEST_F(ActionTest, FadesAndTintsRoundEachFrameToTheNearestByte) {
    struct FadeCase {
        const char* name;
        uint8_t from;
        uint8_t to;
        int frames; // the action's length in frames of 1/60 s
    };
    // The rows with an even frame count, 2 and 6, are the ones that hit exact halves. From 10 to
    // 13 over six frames the blend is 10.5, 11.5 and 12.5 on frames 1, 3 and 5, to be shown as 11,
    // 12 and 13.
    const std::vector<FadeCase> cases = {
        {"up the whole range", 0, 255, 97},
        {"down the whole range", 255, 0, 61},
        {"part way down", 200, 37, 45},
        {"one step up, a half on frame 1", 0, 1, 2},
        {"one step down, a half on frame 1", 255, 254, 2},
        {"three steps over six", 10, 13, 6},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool tint : {false, true}) {
            SCOPED_TRACE(tint ? "TintTo" : "FadeTo");
            node->stopAllActions();
            node->setOpacity(c.from);
            // All three channels get the same value, so reading red alone is enough to check the
            // tint against the same numbers as the fade.
            node->setColor(Color3B(c.from, c.from, c.from));
            const float duration = static_cast<float>(c.frames) / 60.f;
            if (tint) {
                node->runAction(TintTo::create(duration, c.to, c.to, c.to));
            } else {
                node->runAction(FadeTo::create(duration, c.to));
            }
            for (int f = 1; f <= c.frames; ++f) {
                step();
                // The cast to double comes before the subtraction and the division, so a downward
                // fade gives a negative difference and no fraction is cut off.
                const double exact = c.from + (static_cast<double>(c.to) - c.from) * f / c.frames;
                const int shown = tint ? node->getColor().r : node->getOpacity();
                // Halves are exact here (frames divide evenly); they go away from zero.
                const int nearest = static_cast<int>(std::floor(exact + 0.5));
                // On a half this tolerance accepts both neighbours, for example 254 and 255 for
                // 254.5, which is why the next check settles the direction.
                EXPECT_NEAR(shown, exact, 0.5 + 1e-3) << "frame " << f;
                // Picks out exact halves with a tiny margin for the double arithmetic. There the
                // value must be the upper neighbour in both directions: 0.5 shows 1 and 254.5
                // shows 255.
                if (std::fabs(exact - std::floor(exact) - 0.5) < 1e-9) {
                    EXPECT_EQ(shown, nearest) << "frame " << f;
                }
            }
            EXPECT_EQ(tint ? node->getColor().r : node->getOpacity(), c.to);
        }
    }
}

// Targets step in the order they got their first action, whichever of them have gone in between and
// however many were dropped at once; a dropped target is let go by the manager.
TEST_F(ActionTest, TargetsKeepTheirOrderAndAreReleasedWhenTargetsBeforeThemGo) {
    // Says which targets are stopped and when: between two frames, or in the middle of one while
    // the manager is going through its targets.
    struct DropCase {
        const char* name;
        std::vector<int> dropped; // of ten targets 0..9
        bool fromCallback;        // dropped by the first target's callback during the frame
    };
    const std::vector<DropCase> cases = {
        {"none", {}, false},
        {"one in the middle", {4}, false},
        {"every other one", {0, 2, 4, 6, 8}, false},
        {"all but the last", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"later ones, from a callback", {3, 5, 9}, true},
        {"most, from a callback", {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    ActionManager* manager = Director::getInstance()->getActionManager();
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        node->stopAllActions();
        std::vector<int> stepped;
        std::vector<Node*> targets;
        bool dropNow = false;
        auto addTarget = [&](int id) {
            Node* n = Node::create();
            scene->addChild(n);
            // Keeps the node alive past its removal from the scene, so that its reference count
            // can still be read at the end.
            n->retain();
            targets.push_back(n);
            // Delay and callback make a round of exactly one frame, so each running target adds
            // its id to the list once per frame, in stepping order. The id is captured by value
            // because the parameter is gone by the time the callback runs.
            n->runAction(RepeatForever::create(
                Sequence::create(DelayTime::create(1.f / 60.f), CallFunc::create([&, id] {
                                     stepped.push_back(id);
                                     if (id == 0 && dropNow) {
                                         // Cleared before the stops, so the drop happens in one
                                         // frame only.
                                         dropNow = false;
                                         for (int d : c.dropped) {
                                             targets[static_cast<std::size_t>(d)]->stopAllActions();
                                         }
                                     }
                                 }))));
        };
        for (int id = 0; id < 10; ++id) {
            addTarget(id);
        }
        step();
        ASSERT_EQ(stepped.size(), 10u);
        // The ids that stay, in ascending order, which is also the order they were added in.
        // Dropping 3, 5 and 9 leaves 0, 1, 2, 4, 6, 7, 8.
        std::vector<int> kept;
        for (int id = 0; id < 10; ++id) {
            if (std::find(c.dropped.begin(), c.dropped.end(), id) == c.dropped.end()) {
                kept.push_back(id);
            }
        }
        if (c.fromCallback) {
            dropNow = true;
            stepped.clear();
            step();
            // Stopped by the first target while the frame ran: the dropped ones after it did not step.
            EXPECT_EQ(stepped, kept);
        } else {
            for (int d : c.dropped) {
                targets[static_cast<std::size_t>(d)]->stopAllActions();
            }
        }
        for (int d : c.dropped) {
            // One reference is the scene's and one is the test's own. A third would mean the
            // manager still holds a target that has no actions left.
            EXPECT_EQ(targets[static_cast<std::size_t>(d)]->getReferenceCount(), 2u) << "target " << d;
        }
        addTarget(10); // a newcomer goes after everyone still there
        kept.push_back(10);
        // Several frames, because the order has to stay the same after the dropped entries are
        // gone and the newcomer has joined.
        for (int frame = 0; frame < 3; ++frame) {
            stepped.clear();
            step();
            EXPECT_EQ(stepped, kept) << "frame " << frame;
        }
        // Each remaining target runs one action. With every other target dropped that is five plus
        // the newcomer, so six.
        EXPECT_EQ(manager->getNumberOfRunningActions(), kept.size());
        // The callbacks refer to local variables of this loop pass, so all targets are stopped
        // before those go out of scope.
        for (Node* n : targets) {
            n->stopAllActions();
            n->removeFromParent();
            // With the scene's reference gone too, only the test's own is left, and the release
            // that follows gives it up.
            EXPECT_EQ(n->getReferenceCount(), 1u);
            n->release();
        }
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0u);
    }
}

} // namespace
