// input: hands touches and keys to listeners in priority order.
//
// Priority: listeners with a negative fixed priority first (lowest first), then scene-graph listeners from
// the node drawn on top down to the bottom one, then positive fixed priorities. Several listeners of one
// node: the one added last hears first. Scene-graph listeners of nodes outside the running scene are
// skipped.
#pragma once

#include "input/Event.h"

#include <vector>

namespace ke {

class EventListener;
class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Fixed priority must not be 0 (0 is the scene graph's place).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);
    std::size_t getListenerCount() const;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void dispatchTouch(EventTouch::EventCode code, Touch* touch);
    void dispatchKey(EventKeyboard::KeyCode key, bool pressed);

private:
    std::vector<EventListener*> listenersInOrder(int kind) const;
    void sweep();

    std::vector<EventListener*> listeners_;
    unsigned long long nextOrder_ = 0;
    int dispatching_ = 0;
    bool enabled_ = true;
};

} // namespace ke
