/*
 * Decides which listeners hear a touch or key event, and in what order. Each dispatch takes a
 * sorted snapshot from listenersInOrder(), retains its entries and rechecks each listener's state
 * just before its turn, because callbacks may remove or pause listeners midway. Removal only
 * clears registered_; sweep() takes the entries out and releases them once no dispatch is running.
 * Touches also have a memory: only listeners that claimed a touch at BEGAN get its later phases.
 */
#include "input/EventDispatcher.h"

#include "base/Log.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace ke {

namespace {

// Drawing rank of every node of the running scene: a higher rank is drawn later, on top.
void rankNodes(Node* node, std::unordered_map<const Node*, long>& ranks, long& next) {
    // Children with a negative z rank below their parent, the others above it. They must already
    // be sorted by z, since the first loop stops at the first child that is not negative. A parent
    // with childless children at z -1 and 0 gives rank 0 to the first, 1 to itself and 2 to the
    // second.
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        rankNodes(children[i], ranks, next);
    }
    ranks[node] = next++;
    for (; i < children.size(); ++i) {
        rankNodes(children[i], ranks, next);
    }
}

} // namespace

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        KE_LOG_WARN("addEventListenerWithSceneGraphPriority: missing listener or node");
        return;
    }
    if (listener->registered_) {
        KE_LOG_WARN("addEventListenerWithSceneGraphPriority: listener already registered");
        return;
    }
    // The list holds its own reference to the listener, given back in sweep(). The node is not
    // retained, so its listeners must be removed before it is destroyed.
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // On a node that is not running yet, the listener stays silent until
    // resumeEventListenersForTarget() is called for that node.
    listener->paused_ = !node->isRunning();
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    // 0 is the value stored for scene graph listeners, so it cannot be a fixed priority.
    if (!listener || priority == 0) {
        KE_LOG_WARN("addEventListenerWithFixedPriority: missing listener or priority 0");
        return;
    }
    if (listener->registered_) {
        KE_LOG_WARN("addEventListenerWithFixedPriority: listener already registered");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->paused_ = false;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) {
        return;
    }
    listener->registered_ = false;
    // During a dispatch the entry stays in the list with registered_ cleared, which is enough for
    // the dispatch loops to skip it; the sweep at the end of the dispatch removes it.
    if (!dispatching_) {
        sweep();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    bool any = false;
    for (EventListener* l : listeners_) {
        if (l->registered_ && l->node_ == node) {
            l->registered_ = false;
            any = true;
        }
    }
    if (any && !dispatching_) {
        sweep();
    }
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : listeners_) {
        l->registered_ = false;
    }
    if (!dispatching_) {
        sweep();
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    for (EventListener* l : listeners_) {
        if (l->node_ == node) {
            l->paused_ = true;
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    for (EventListener* l : listeners_) {
        if (l->node_ == node) {
            l->paused_ = false;
        }
    }
}

std::size_t EventDispatcher::getListenerCount() const {
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [](const EventListener* l) { return l->registered_; }));
}

void EventDispatcher::sweep() {
    std::vector<EventListener*> dead;
    // The partition is stable, so the survivors keep their order. The dead are copied out and
    // erased before any release, because a release can run destructors that call back into the
    // dispatcher, which must then find listeners_ consistent.
    auto it = std::stable_partition(listeners_.begin(), listeners_.end(),
                                    [](const EventListener* l) { return l->registered_; });
    dead.assign(it, listeners_.end());
    listeners_.erase(it, listeners_.end());
    for (EventListener* l : dead) {
        l->node_ = nullptr;
        l->release();
    }
}

std::vector<EventListener*> EventDispatcher::listenersInOrder(int kind) const {
    std::unordered_map<const Node*, long> ranks;
    long next = 0;
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        rankNodes(scene, ranks, next);
    }
    struct Entry {
        EventListener* listener;
        int group; // 0: negative fixed, 1: scene graph, 2: positive fixed
        long key;
    };
    std::vector<Entry> entries;
    for (EventListener* l : listeners_) {
        if (!l->registered_ || l->paused_ || !l->enabled_ || static_cast<int>(l->kind_) != kind) {
            continue;
        }
        if (l->node_) {
            auto r = ranks.find(l->node_);
            if (r == ranks.end()) {
                continue; // node not in the running scene
            }
            // Negating the rank puts the topmost node first: ranks 0, 1 and 2 become keys 0, -1
            // and -2, and the node with rank 2 is served first.
            entries.push_back({l, 1, -r->second});
        } else {
            // Fixed priorities sort as they are: -10 comes before -1, both come before all nodes,
            // and 5 comes after them. Equal priorities fall through to the order_ comparison,
            // newest first.
            entries.push_back({l, l->fixedPriority_ < 0 ? 0 : 2, l->fixedPriority_});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return a.listener->order_ > b.listener->order_; // the newer listener of one node first
    });
    std::vector<EventListener*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) {
        out.push_back(e.listener);
    }
    return out;
}

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, Touch* touch) {
    if (!enabled_ || !touch) {
        return;
    }
    std::vector<EventListener*> order =
        listenersInOrder(static_cast<int>(EventListener::Kind::TouchOneByOne));
    // A callback may drop the last other reference to a listener; this one keeps it valid until
    // the loop is done. Listeners added meanwhile are not in the snapshot and miss this event.
    for (EventListener* l : order) {
        l->retain();
    }
    touch->retain();
    // A counter rather than a flag, because a callback may start another dispatch; only the
    // outermost one sweeps.
    ++dispatching_;
    EventTouch event(code);
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        if (!l->registered_ || l->paused_ || !l->enabled_) {
            continue;
        }
        event.setCurrentTarget(l->node_);
        if (code == EventTouch::EventCode::BEGAN) {
            if (!l->onTouchBegan) {
                continue;
            }
            bool claimed = l->onTouchBegan(touch, &event);
            // The callback may have removed its own listener. Then no claim is recorded, yet a
            // swallowing listener still ends the round.
            if (claimed && l->registered_) {
                l->claimed_.push_back(touch);
            }
            if (claimed && l->swallow_) {
                break;
            }
        } else {
            auto it = std::find(l->claimed_.begin(), l->claimed_.end(), touch);
            if (it == l->claimed_.end()) {
                continue;
            }
            // The claim is erased before the callback runs, because a callback that dispatches
            // again could change claimed_ and leave the iterator invalid.
            if (code != EventTouch::EventCode::MOVED) {
                l->claimed_.erase(it);
            }
            switch (code) {
            case EventTouch::EventCode::MOVED:
                if (l->onTouchMoved) {
                    l->onTouchMoved(touch, &event);
                }
                break;
            case EventTouch::EventCode::ENDED:
                if (l->onTouchEnded) {
                    l->onTouchEnded(touch, &event);
                }
                break;
            case EventTouch::EventCode::CANCELLED:
                if (l->onTouchCancelled) {
                    l->onTouchCancelled(touch, &event);
                }
                break;
            case EventTouch::EventCode::BEGAN:
                break;
            }
            // While the order is unchanged, no listener behind a swallowing one was offered this
            // touch at BEGAN, so the round can end here. Those in front that claimed it without
            // swallowing have had their turn.
            if (l->swallow_) {
                break;
            }
        }
        if (event.isStopped()) {
            break;
        }
    }
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        // The touch is over for everyone, also for listeners skipped above (paused or disabled meanwhile).
        for (EventListener* base : listeners_) {
            // Listeners that the loop did not reach after a swallow or a stop are covered too. The
            // kind check must come before the cast, as keyboard listeners share the list.
            if (base->kind_ == EventListener::Kind::TouchOneByOne) {
                auto& claimed = static_cast<EventListenerTouchOneByOne*>(base)->claimed_;
                claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
            }
        }
    }
    --dispatching_;
    touch->release();
    for (EventListener* l : order) {
        l->release();
    }
    if (!dispatching_) {
        sweep();
    }
}

void EventDispatcher::dispatchKey(EventKeyboard::KeyCode key, bool pressed) {
    if (!enabled_) {
        return;
    }
    std::vector<EventListener*> order = listenersInOrder(static_cast<int>(EventListener::Kind::Keyboard));
    for (EventListener* l : order) {
        l->retain();
    }
    ++dispatching_;
    EventKeyboard event(key, pressed);
    for (EventListener* base : order) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (!l->registered_ || l->paused_ || !l->enabled_) {
            continue;
        }
        event.setCurrentTarget(l->node_);
        // Keys have no claims and no swallowing: press and release are offered separately, to each
        // listener in order, until one calls stopPropagation(). A listener without the matching
        // callback is passed over.
        const auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) {
            handler(key, &event);
        }
        if (event.isStopped()) {
            break;
        }
    }
    --dispatching_;
    for (EventListener* l : order) {
        l->release();
    }
    if (!dispatching_) {
        sweep();
    }
}

} // namespace ke
