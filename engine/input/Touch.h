// input: one finger (or the mouse) on the screen, in design coordinates (origin bottom-left, y up).
#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"

namespace ke {

class Touch : public Ref {
public:
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), previous_(location), start_(location) {}

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

} // namespace ke
