/*
 * Keeps one Touch per pressed id in active_ and dispatches its events. began() creates the touch,
 * moved() updates it, and finish() removes it for both endings; reports for an id that is not down
 * are ignored.
 */
#include "input/TouchInput.h"

#include "input/EventDispatcher.h"
#include "input/Touch.h"
#include "scene/Director.h"

namespace ke {

namespace {
EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}
} // namespace

TouchInput& TouchInput::getInstance() {
    static TouchInput input;
    return input;
}

void TouchInput::began(int id, const Vec2& location) {
    if (active_.count(id)) {
        cancelled(id, location); // a lost "up": finish the old touch first
    }
    auto* touch = new Touch(id, location);
    // The map holds the reference made by new; finish() or clear() releases it.
    active_[id] = touch;
    dispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN, touch);
}

void TouchInput::moved(int id, const Vec2& location) {
    auto it = active_.find(id);
    if (it == active_.end()) {
        return;
    }
    it->second->moveTo(location);
    dispatcher()->dispatchTouch(EventTouch::EventCode::MOVED, it->second);
}

void TouchInput::finish(int id, const Vec2& location, EventTouch::EventCode code) {
    auto it = active_.find(id);
    if (it == active_.end()) {
        return;
    }
    Touch* touch = it->second;
    // Erased before dispatch, so listeners already see isDown(id) as false; the touch itself lives
    // until the release below.
    active_.erase(it);
    touch->moveTo(location);
    dispatcher()->dispatchTouch(code, touch);
    touch->release();
}

void TouchInput::ended(int id, const Vec2& location) {
    finish(id, location, EventTouch::EventCode::ENDED);
}

void TouchInput::cancelled(int id, const Vec2& location) {
    finish(id, location, EventTouch::EventCode::CANCELLED);
}

void TouchInput::clear() {
    for (auto& entry : active_) {
        entry.second->release();
    }
    active_.clear();
}

void TouchInput::cancelAll() {
    // Each cancelled() erases its entry, so the loop takes begin() afresh. Passing the current
    // location makes the final delta zero.
    while (!active_.empty()) {
        auto it = active_.begin();
        cancelled(it->first, it->second->getLocation());
    }
}

} // namespace ke
