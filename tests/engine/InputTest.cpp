// Touch listeners: priority by drawing order, claiming, swallowing, removal with their node; keys.
#include "EngineTest.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "scene/Director.h"

namespace {

using kt::EngineTest;
using namespace ke;

// Records what every listener hears as "who:phase" strings in one shared list, so a single
// comparison checks both who was reached and in what order. The tests build small node trees,
// register listeners through the dispatcher and send touches or keys through the runner. Two
// separate choices shape a touch: claiming it, by returning true from onTouchBegan, brings the
// later phases, while swallowing a claimed touch keeps it from the listeners behind.
class InputTest : public EngineTest {
protected:
    std::vector<std::string> heard;

    // Registers a recording listener on the node. The name is copied into each callback, because
    // the parameter is only a reference and the callbacks run later. The returned pointer is for
    // tests that remove the listener themselves.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& who, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, who, claim](Touch*, Event*) {
            heard.push_back(who + ":began");
            return claim;
        };
        l->onTouchMoved = [this, who](Touch*, Event*) { heard.push_back(who + ":moved"); };
        l->onTouchEnded = [this, who](Touch*, Event*) { heard.push_back(who + ":ended"); };
        l->onTouchCancelled = [this, who](Touch*, Event*) { heard.push_back(who + ":cancelled"); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
};

// The button is a child of the popup and so lies above it, and the popup's order of 5 puts both
// above the screen. The button hears the start but does not claim, so its swallow flag has no
// effect; the popup claims and swallows, and the screen hears nothing.
TEST_F(InputTest, TheNodeDrawnOnTopHearsFirstAndASwallowingClaimStopsTheTouch) {
    Node* screen = Node::create();
    Node* popup = Node::create();
    Node* button = Node::create();
    scene->addChild(screen, 0);
    scene->addChild(popup, 5);
    popup->addChild(button);
    listen(screen, "screen", true, false);
    listen(popup, "popup", true, true);
    listen(button, "button", false, true); // looks but does not claim

    run.tap(Vec2(10, 10));
    EXPECT_EQ(heard, (std::vector<std::string>{"button:began", "popup:began", "popup:ended"}));
}

// Describes one listener by name and place. The node is given as text because the real nodes are
// created anew for each case.
struct ListenerSetup {
    std::string who;
    const char* node; // "top" or "bottom" (scene-graph priority), or nullptr for a fixed priority
    int priority = 0; // the fixed priority
};

struct ListenerOrderCase {
    const char* name;
    std::vector<ListenerSetup> added; // in the order they are added
    std::vector<std::string> heard;   // who hears the touch, in order
};

// The order is negative fixed priorities, then the scene graph from the top node down, then
// positive ones. Within the scene graph the node decides first and age second: b3 is the newest
// listener of all in the second case, yet it comes after t1, as "top" is drawn above "bottom".
TEST_F(InputTest, ListenersOfOneNodeHearNewestFirstBetweenNegativeAndPositiveFixedPriorities) {
    // Two nodes: "top" is drawn over "bottom". Every listener claims the touch and none swallows.
    const std::vector<ListenerOrderCase> cases = {
        {"two of one node", {{"first", "bottom"}, {"second", "bottom"}}, {"second", "first"}},
        {"three of one node among two nodes",
         {{"b1", "bottom"}, {"t1", "top"}, {"b2", "bottom"}, {"t2", "top"}, {"b3", "bottom"}},
         {"t2", "t1", "b3", "b2", "b1"}},
        {"fixed priorities around the scene graph",
         {{"p1", nullptr, 1},
          {"bottom1", "bottom"},
          {"m1", nullptr, -1},
          {"top1", "top"},
          {"p9", nullptr, 9},
          {"m9", nullptr, -9},
          {"bottom2", "bottom"}},
         {"m9", "m1", "top1", "bottom2", "bottom1", "p1", "p9"}},
    };
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    for (const ListenerOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Listeners with a fixed priority belong to no node, so emptying the scene would not be a
        // sure way to get rid of them; they are removed through the dispatcher.
        dispatcher->removeAllEventListeners();
        scene->removeAllChildren();
        Node* bottom = Node::create();
        Node* top = Node::create();
        scene->addChild(bottom, 0);
        scene->addChild(top, 1);
        for (const ListenerSetup& added : c.added) {
            if (added.node) {
                listen(std::string(added.node) == "top" ? top : bottom, added.who, true, false);
            } else {
                // Built by hand because listen() registers by scene graph only. The swallow flag
                // is not set, so these cases rely on it being off by default: m9 claims first and
                // the others must still hear the touch.
                auto* l = EventListenerTouchOneByOne::create();
                const std::string who = added.who;
                l->onTouchBegan = [this, who](Touch*, Event*) {
                    heard.push_back(who + ":began");
                    return true;
                };
                l->onTouchEnded = [this, who](Touch*, Event*) { heard.push_back(who + ":ended"); };
                dispatcher->addEventListenerWithFixedPriority(l, added.priority);
            }
        }
        heard.clear();
        run.tap(Vec2(10, 10));
        std::vector<std::string> expected;
        // The start reaches every listener before the end reaches the first, so the expected list
        // is the whole order twice: for the first case second:began, first:began, second:ended,
        // first:ended.
        for (const char* phase : {":began", ":ended"}) {
            for (const std::string& who : c.heard) {
                expected.push_back(who + phase);
            }
        }
        EXPECT_EQ(heard, expected);
    }

    // What the order means for a swallowing claim: a node's newer listener keeps the touch from its older.
    dispatcher->removeAllEventListeners();
    Node* panel = Node::create();
    scene->addChild(panel, 2);
    listen(panel, "older", true, true);
    listen(panel, "newer", true, true);
    heard.clear();
    run.tap(Vec2(10, 10));
    EXPECT_EQ(heard, (std::vector<std::string>{"newer:began", "newer:ended"}));
}

// Claiming is decided per listener: b is on top and hears the start first, but it returns false
// and gets nothing more. The touch goes on to a, which claims it and hears the move and the end.
TEST_F(InputTest, NonSwallowingListenersAllReceiveTheTouchTheyClaimed) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 2);
    listen(a, "a", true, false);
    listen(b, "b", false, false);
    run.touchDown(Vec2(1, 1));
    run.touchMove(Vec2(5, 1));
    run.touchUp(Vec2(9, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"b:began", "a:began", "a:moved", "a:ended"}));
}

// The previous location is the point of the event just before, not the place where the touch
// began: the second move reports (110, 190), not (100, 200).
TEST_F(InputTest, TouchCarriesLocationAndPreviousLocation) {
    Node* n = Node::create();
    scene->addChild(n);
    std::vector<std::pair<Vec2, Vec2>> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.emplace_back(t->getLocation(), t->getPreviousLocation());
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        seen.emplace_back(t->getLocation(), t->getPreviousLocation());
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    run.touchDown(Vec2(100, 200));
    run.touchMove(Vec2(110, 190));
    run.touchMove(Vec2(130, 170));
    run.touchUp(Vec2(130, 170));
    // One entry for the start and one for each of the two moves. The end adds none, as no
    // onTouchEnded is set.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].first, Vec2(110, 190));
    EXPECT_EQ(seen[1].second, Vec2(100, 200));
    EXPECT_EQ(seen[2].second, Vec2(110, 190));
}

// Tells leaving the scene without cleanup from leaving with it: the first keeps the listener
// registered but silent, the second removes it.
TEST_F(InputTest, ListenersGoWithTheirNodeAndSleepOutsideTheScene) {
    Node* kept = Node::create();
    Node* gone = Node::create();
    scene->addChild(kept);
    scene->addChild(gone, 1);
    listen(kept, "kept", true, false);
    listen(gone, "gone", true, true);
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    EXPECT_EQ(dispatcher->getListenerCount(), 2u);

    // Removal from the parent gives up the scene's reference, so the test holds one to be able to
    // add the same node again later.
    kept->retain();
    kept->removeFromParentAndCleanup(false); // out of the scene, listener kept but asleep
    gone->removeFromParent();                // cleaned up: its listener goes
    // The sleeping listener still counts; only that of the cleaned-up node is gone.
    EXPECT_EQ(dispatcher->getListenerCount(), 1u);
    run.tap(Vec2(0, 0));
    EXPECT_TRUE(heard.empty());

    scene->addChild(kept);
    // The listener wakes with its node and needs no second registration.
    run.tap(Vec2(0, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"kept:began", "kept:ended"}));
    kept->release();
}

// The listener claims the touch and is removed while the finger is still down, so the end has
// nobody to go to. The second listener returns false and must hear only the start of the new tap;
// an end here would mean the earlier claim had lived on.
TEST_F(InputTest, AListenerRemovedDuringATouchNeverHearsItsEnd) {
    Node* n = Node::create();
    scene->addChild(n);
    auto* l = listen(n, "n", true, true);
    run.touchDown(Vec2(0, 0));
    Director::getInstance()->getEventDispatcher()->removeEventListener(l);
    run.touchUp(Vec2(0, 0));
    // A later touch at the same place must not be mistaken for the claimed one.
    listen(n, "again", false, false);
    run.tap(Vec2(0, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"n:began", "again:began"}));
}

// Both nodes have the same order in the scene, so the one added later, b, is on top and hears
// first. Unlike a claimed and swallowed touch, the key goes on to a, both when pressed and when
// released.
TEST_F(InputTest, BackKeySharesItsCodeWithEscapeAndReachesEveryKeyboardListener) {
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK), 6);
    EXPECT_EQ(EventKeyboard::KeyCode::KEY_ESCAPE, EventKeyboard::KeyCode::KEY_BACK);
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    std::vector<std::string> keys;
    for (auto [node, who] : {std::pair<Node*, std::string>{a, "a"}, {b, "b"}}) {
        auto* k = EventListenerKeyboard::create();
        // The name is captured as who = who because C++17 does not let a lambda capture a
        // structured binding directly; this also gives each callback its own copy.
        k->onKeyPressed = [&keys, who = who](EventKeyboard::KeyCode code, Event*) {
            keys.push_back(who + ":down:" + std::to_string(static_cast<int>(code)));
        };
        k->onKeyReleased = [&keys, who = who](EventKeyboard::KeyCode code, Event*) {
            keys.push_back(who + ":up:" + std::to_string(static_cast<int>(code)));
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(k, node);
    }
    run.key(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(keys, (std::vector<std::string>{"b:down:6", "a:down:6", "b:up:6", "a:up:6"}));
}

} // namespace
