// input: turns raw pointer reports (already in design coordinates) into touches for the dispatcher.
// The window backend and the headless runner both feed it; ids tell fingers apart.
#pragma once

#include "base/Geometry.h"
#include "input/Event.h"

#include <map>

namespace ke {

class Touch;

class TouchInput {
public:
    static TouchInput& getInstance();

    void began(int id, const Vec2& location);
    void moved(int id, const Vec2& location);
    void ended(int id, const Vec2& location);
    void cancelled(int id, const Vec2& location);
    // Cancels every touch still down (the window lost focus, say).
    void cancelAll();
    // Forgets every touch without telling anyone (the director's reset: the listeners are going anyway).
    void clear();
    bool isDown(int id) const { return active_.count(id) != 0; }

private:
    void finish(int id, const Vec2& location, EventTouch::EventCode code);

    std::map<int, Touch*> active_;
};

} // namespace ke
