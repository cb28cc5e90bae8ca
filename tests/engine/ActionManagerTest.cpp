// The action manager's own loop: plain actions stepped from its array land where the action objects
// would have put them, and game code run from a callback in the middle of the frame step finds the
// manager as it expects.
#include "action/ActionManager.h"
#include "EngineTest.h"
#include "action/Actions.h"
#include "scene/Director.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kt::EngineTest;
using namespace ke;

// Runs an action through its own step(), as the manager runs actions it has no plan for.
class ObjectStepped : public Action {
public:
    static ObjectStepped* create(Action* inner) {
        auto* a = new ObjectStepped();
        a->inner_ = inner;
        inner->retain();
        a->autorelease();
        return a;
    }
    ~ObjectStepped() override { inner_->release(); }
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    double step(double dt) override { return inner_->step(dt); }
    bool isDone() const override { return inner_->isDone(); }
    void stop() override {
        inner_->stop();
        Action::stop();
    }

private:
    Action* inner_ = nullptr;
};

struct Shown {
    Vec2 position;
    float scaleX, scaleY, rotationX, rotationY;
    int opacity;
    Color3B color;
    bool visible;
    std::size_t running;
    int childOpacity; // displayed, as passed down; 0 without a child
    Color3B childColor;

    static Shown of(const Node* n) {
        const Node* child = n->getChildren().empty() ? nullptr : n->getChildren().front();
        return {n->getPosition(),
                n->getScaleX(),
                n->getScaleY(),
                n->getRotationSkewX(),
                n->getRotationSkewY(),
                n->getOpacity(),
                n->getColor(),
                n->isVisible(),
                n->getNumberOfRunningActions(),
                child ? child->getDisplayedOpacity() : 0,
                child ? child->getDisplayedColor() : Color3B()};
    }
    bool operator==(const Shown& o) const {
        return position == o.position && scaleX == o.scaleX && scaleY == o.scaleY &&
               rotationX == o.rotationX && rotationY == o.rotationY && opacity == o.opacity &&
               color == o.color && visible == o.visible && running == o.running &&
               childOpacity == o.childOpacity && childColor == o.childColor;
    }
};

std::string describe(const Shown& s) {
    return "at (" + std::to_string(s.position.x) + ", " + std::to_string(s.position.y) + ") scale " +
           std::to_string(s.scaleX) + "x" + std::to_string(s.scaleY) + " rotation " +
           std::to_string(s.rotationX) + "/" + std::to_string(s.rotationY) + " opacity " +
           std::to_string(s.opacity) + " colour " + std::to_string(s.color.r) + "," +
           std::to_string(s.color.g) + "," + std::to_string(s.color.b) + (s.visible ? " shown" : " hidden") +
           ", " + std::to_string(s.running) + " running, child's opacity " + std::to_string(s.childOpacity) +
           " colour " + std::to_string(s.childColor.r) + "," + std::to_string(s.childColor.g) + "," +
           std::to_string(s.childColor.b);
}

using Log = std::vector<std::pair<int, int>>; // (frame, callback id)

struct PlanCase {
    const char* name;
    // Builds the action; its callbacks append (frame, id) to the log.
    std::function<Action*(const std::function<void(int)>& called)> make;
};

TEST_F(EngineTest, PlainActionsSteppedByTheManagerLandWhereTheirObjectsWould) {
    auto call = [](const std::function<void(int)>& called, int id) {
        return CallFuncN::create([called, id](Node*) { called(id); });
    };
    const std::vector<PlanCase> cases = {
        {"the eight steps of the benchmark, forever",
         [&](const auto& called) -> Action* {
             const float d = 0.117f;
             return RepeatForever::create(Sequence::create(
                 MoveBy::create(d, Vec2(10, 0)), ScaleTo::create(d, 1.2f), FadeTo::create(d, 100),
                 DelayTime::create(d), MoveBy::create(d, Vec2(-10, 0)), ScaleTo::create(d, 1.f),
                 FadeTo::create(d, 255), call(called, 1)));
         }},
        {"a sequence of every plain kind, with instants between",
         [&](const auto& called) -> Action* {
             return Sequence::create(
                 DelayTime::create(0.25f), Show::create(), call(called, 1),
                 MoveTo::create(0.5f, Vec2(100, -3)), Hide::create(), FadeOut::create(0.2f),
                 FadeIn::create(0.05f), TintTo::create(0.3f, 10, 20, 30), RotateTo::create(0.15f, -30.f),
                 RotateBy::create(0.4f, 400.f), ScaleTo::create(0.f, 3.f, 0.5f), call(called, 2), nullptr);
         }},
        {"nested sequences repeated, rounds not dividing the frames",
         [&](const auto& called) -> Action* {
             return RepeatForever::create(Sequence::create(
                 MoveTo::create(0.03f, Vec2(5, 5)),
                 Sequence::create(RotateBy::create(0.02f, 45.f), DelayTime::create(0.01f)),
                 Sequence::create(std::vector<FiniteTimeAction*>{}), ScaleTo::create(0.05f, 2.f, 0.5f),
                 call(called, 3), FadeTo::create(0.04f, 7), MoveBy::create(0.011f, Vec2(-1, 2))));
         }},
        {"a repeated body that takes no time",
         [&](const auto& called) -> Action* {
             return RepeatForever::create(
                 Sequence::create(call(called, 4), DelayTime::create(0.f), MoveBy::create(0.f, Vec2(1, 0))));
         }},
        {"steps lasting whole frames, repeated",
         [&](const auto& called) -> Action* {
             return RepeatForever::create(Sequence::create(MoveBy::create(0.1f, Vec2(3, 0)),
                                                           FadeTo::create(0.05f, 0), call(called, 5),
                                                           ScaleTo::create(1.f / 60.f, 0.5f)));
         }},
        {"one step, repeated",
         [&](const auto&) -> Action* { return RepeatForever::create(RotateBy::create(0.3f, 360.f)); }},
        {"one step", [&](const auto&) -> Action* { return MoveBy::create(1.3f, Vec2(30, 60)); }},
        {"steps so long their last moments round up to the end",
         [&](const auto&) -> Action* {
             // From 0.3 a blend with t = 1 misses 0.001 by a float's rounding: the end must be exact.
             return Sequence::create(MoveTo::create(0.f, Vec2(0.3f, 0.3f)),
                                     MoveTo::create(1000.f, Vec2(0.001f, 1000.7f)), FadeTo::create(1000.f, 3),
                                     ScaleTo::create(1000.f, 0.3f), nullptr);
         }},
    };
    // Steady frames, where steps end exactly on a frame; then ordinary, long, empty and short ones; then
    // frames ending a hair before the long steps do, nearer than a float tells from 1.
    const std::vector<std::vector<float>> framings = {
        {1.f / 60.f}, {1.f / 60.f, 1.f / 60.f, 0.05f, 0.f, 0.7f, 1.f / 30.f, 0.013f}, {1.f, 999.f, 0.99998f}};
    // Alone, and with a child taking the fades and tints down (the manager's loop steps those apart).
    for (const bool withChild : {false, true})
        for (const auto& frames : framings)
            for (const PlanCase& c : cases) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(&frames == &framings[0]   ? "steady frames"
                             : &frames == &framings[1] ? "frames of every length"
                                                       : "frames ending just short of long steps");
                SCOPED_TRACE(withChild ? "with a child" : "alone");
                int frame = 0;
                Log plannedLog, objectLog;
                Node* planned = Node::create();
                Node* object = Node::create();
                for (Node* n : {planned, object}) {
                    scene->addChild(n);
                    n->setVisible(false);
                    n->setOpacity(200);
                    if (withChild) {
                        Node* child = Node::create();
                        child->setOpacity(128);
                        child->setColor(Color3B(100, 200, 50));
                        n->addChild(child);
                    }
                }
                Action* plannedAction = c.make([&](int id) { plannedLog.emplace_back(frame, id); });
                Action* objectAction = c.make([&](int id) { objectLog.emplace_back(frame, id); });
                planned->runAction(plannedAction);
                object->runAction(ObjectStepped::create(objectAction));
                auto* plannedLoops = dynamic_cast<RepeatForever*>(plannedAction);
                auto* objectLoops = dynamic_cast<RepeatForever*>(objectAction);
                for (frame = 1; frame <= 400; ++frame) {
                    run.setFrameSeconds(frames[static_cast<std::size_t>(frame) % frames.size()]);
                    step();
                    Shown a = Shown::of(planned), b = Shown::of(object);
                    ASSERT_TRUE(a == b)
                        << "frame " << frame << ": " << describe(a) << ", objects " << describe(b);
                    if (plannedLoops) {
                        ASSERT_EQ(plannedLoops->getLoops(), objectLoops->getLoops()) << "frame " << frame;
                    }
                }
                EXPECT_EQ(plannedLog, objectLog);
                planned->removeFromParent();
                object->removeFromParent();
            }
}

class ActionManagerTest : public EngineTest {
protected:
    // A node that runs `action`, in the scene.
    Node* node(Action* action) {
        Node* n = Node::create();
        scene->addChild(n);
        if (action) {
            n->runAction(action);
        }
        return n;
    }
    // Each frame: waits out the frame, then calls `what`.
    static Action* everyFrame(std::function<void()> what) {
        return RepeatForever::create(
            Sequence::create(DelayTime::create(1.f / 60.f), CallFunc::create(std::move(what))));
    }
    ActionManager* manager() { return Director::getInstance()->getActionManager(); }
};

TEST_F(ActionManagerTest, CallbackStoppingAnActionOfAnotherTargetLeavesItsOtherActionsRunning) {
    // Targets a, b, c step in that order; b's callback stops one of a's actions (already stepped this
    // frame) and one of c's (not yet): the others go on, the stopped ones are let go.
    std::vector<char> order;
    bool stopNow = false;
    Node* c = nullptr;
    Node* a = node(everyFrame([&] { order.push_back('a'); }));
    Action* aMove = a->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    aMove->retain();
    Node* b = node(everyFrame([&] {
        order.push_back('b');
        if (stopNow) {
            stopNow = false;
            a->stopAction(aMove);
            c->stopActionByTag(7);
        }
    }));
    c = node(everyFrame([&] { order.push_back('c'); }));
    Action* cMove = MoveBy::create(1.f, Vec2(0, 60));
    cMove->setTag(7);
    c->runAction(cMove);
    cMove->retain();
    step();
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
    stopNow = true;
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
    EXPECT_FLOAT_EQ(a->getPositionX(), 2.f); // both frames
    EXPECT_FLOAT_EQ(c->getPositionY(), 1.f); // the first only
    EXPECT_EQ(aMove->getReferenceCount(), 1u);
    EXPECT_EQ(cMove->getReferenceCount(), 1u);
    order.clear();
    step(2);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c', 'a', 'b', 'c'}));
    EXPECT_FLOAT_EQ(a->getPositionX(), 2.f);
    EXPECT_FLOAT_EQ(c->getPositionY(), 1.f);
    EXPECT_EQ(manager()->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(b->getNumberOfRunningActions(), 1u);
    aMove->release();
    cMove->release();
}

TEST_F(ActionManagerTest, ActionRunAgainAfterStopAllInTheSameFrameKeepsTheTargetsPlace) {
    // b's callback stops everything on itself and on c, then runs a new action on each. c, later in the
    // frame, steps its new action at once; b's own starts next frame. Both keep their places.
    std::vector<char> order;
    bool swapNow = false;
    int bRuns = 0;
    Node* b = nullptr;
    Node* c = nullptr;
    Node* a = node(everyFrame([&] { order.push_back('a'); }));
    std::function<void()> bCallback = [&] {
        order.push_back('b');
        ++bRuns;
        if (swapNow) {
            swapNow = false;
            b->stopAllActions();
            b->runAction(everyFrame([&] { order.push_back('B'); }));
            b->runAction(MoveBy::create(1.f, Vec2(60, 0)));
            c->stopAllActions();
            c->runAction(everyFrame([&] { order.push_back('C'); }));
            c->runAction(MoveBy::create(1.f, Vec2(60, 0)));
        }
    };
    b = node(everyFrame(bCallback));
    c = node(everyFrame([&] { order.push_back('c'); }));
    step();
    swapNow = true;
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'C'}));
    EXPECT_FLOAT_EQ(b->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(c->getPositionX(), 1.f);
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<char>{'a', 'B', 'C'}));
    EXPECT_FLOAT_EQ(b->getPositionX(), 1.f);
    EXPECT_FLOAT_EQ(c->getPositionX(), 2.f);
    EXPECT_EQ(bRuns, 2);
    EXPECT_EQ(manager()->getNumberOfRunningActions(), 5u);
    EXPECT_EQ(b->getReferenceCount(), 2u); // the scene and the manager
    // Stopped and run again between frames, a target goes to the back.
    a->stopAllActions();
    a->runAction(everyFrame([&] { order.push_back('A'); }));
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<char>{'B', 'C', 'A'}));
}

TEST_F(ActionManagerTest, ActionsRunBetweenFramesStepAfterTheirTargetsOthers) {
    // Each target's actions step in the order they were run, targets in the order they got their
    // first: whether the new ones came between frames, from a callback, or on the last target.
    std::vector<std::string> order;
    auto named = [&](std::string name) { return everyFrame([&order, name] { order.push_back(name); }); };
    Node* a = node(named("a1"));
    Node* b = node(named("b1"));
    Node* c = node(named("c1"));
    c->runAction(named("c2"));
    a->runAction(named("a2"));
    b->runAction(named("b2"));
    a->runAction(named("a3"));
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "c1", "c2"}));
    // From a callback: b's new action waits for the next frame, c's (later) steps at once.
    b->runAction(everyFrame([&, b, c] {
        if (b->getNumberOfRunningActions() == 3) {
            b->runAction(named("b4"));
            c->runAction(named("c3"));
            a->runAction(named("a4"));
        }
    }));
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "c1", "c2", "c3"}));
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a3", "a4", "b1", "b2", "b4", "c1", "c2", "c3"}));
    a->stopActionByTag(Action::INVALID_TAG); // the first of a's
    b->pause();
    order.clear();
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"a2", "a3", "a4", "c1", "c2", "c3"}));
    EXPECT_EQ(manager()->getNumberOfRunningActions(), 10u);
}

TEST_F(ActionManagerTest, CallbackStoppingItsOwnActionLetsTheFrameRunOutThenNothingMore) {
    // At 0.1 s a frame: the delay ends half way, the callback stops the action, and the move still gets
    // the rest of that frame, as the action's objects would give it; nothing runs after.
    run.setFrameSeconds(0.1f);
    int calls = 0;
    Node* n = node(nullptr);
    Action* action =
        RepeatForever::create(Sequence::create(DelayTime::create(0.05f), CallFuncN::create([&](Node* self) {
                                                   ++calls;
                                                   self->stopAllActions();
                                               }),
                                               MoveBy::create(0.1f, Vec2(10, 0))));
    action->retain();
    n->runAction(action);
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(n->getPositionX(), 5.f, 1e-4f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    step(5);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(n->getPositionX(), 5.f, 1e-4f);
    action->release();
}

TEST_F(ActionManagerTest, CallbackPausingItsTargetHoldsTheTargetsLaterActionsThatFrame) {
    Node* n = node(nullptr);
    n->runAction(Sequence::create(DelayTime::create(1.f / 60.f),
                                  CallFuncN::create([](Node* self) { self->pause(); }), nullptr));
    n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    step();
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.f);
    step(3);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.f);
    n->resume();
    step();
    EXPECT_FLOAT_EQ(n->getPositionX(), 1.f);
}

TEST_F(ActionManagerTest, FinishedActionSaysSoAndRunsAgainFromTheStart) {
    Node* n = node(nullptr);
    Action* move = Sequence::create(MoveBy::create(0.1f, Vec2(6, 0)), ScaleTo::create(0.1f, 2.f));
    move->retain();
    n->runAction(move);
    EXPECT_EQ(move->getTarget(), n);
    step(12);
    EXPECT_TRUE(move->isDone());
    EXPECT_EQ(move->getTarget(), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    n->setScale(1.f);
    n->runAction(move);
    EXPECT_FALSE(move->isDone());
    step(6);
    EXPECT_FLOAT_EQ(n->getPositionX(), 12.f);
    EXPECT_FLOAT_EQ(n->getScale(), 1.f);
    step(6);
    EXPECT_FLOAT_EQ(n->getScale(), 2.f);
    EXPECT_TRUE(move->isDone());
    move->release();
}

} // namespace
