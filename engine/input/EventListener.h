// input: listeners. A listener belongs to a node (scene-graph priority: the node drawn on top hears first)
// or has a fixed priority; it is paused while its node is out of the running scene and goes with the node.
#pragma once

#include "base/Ref.h"
#include "input/Event.h"

#include <functional>
#include <vector>

namespace ke {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Kind { TouchOneByOne, Keyboard };

    Kind getKind() const { return kind_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool isPaused() const { return paused_; }
    bool isRegistered() const { return registered_; }

protected:
    explicit EventListener(Kind kind) : kind_(kind) {}

private:
    friend class EventDispatcher;
    Kind kind_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long order_ = 0;
};

// One touch at a time: the listener claims a touch by answering true to onTouchBegan, then receives that
// touch's moved, ended and cancelled events. A swallowing listener that claims a touch keeps it from every
// listener below it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
    bool swallow_ = false;
    std::vector<Touch*> claimed_;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Kind::Keyboard) {}
};

} // namespace ke
