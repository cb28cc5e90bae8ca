/*
 * Keeps time for actions: starting one clears its done flag and, for intervals, the elapsed time;
 * stepping turns time into progress for update() and returns what was unused.
 */
#include "action/Action.h"

#include "action/ActionPlan.h"
#include "action/Tween.h"

#include <algorithm>

namespace ke {

using tween::kTimeEpsilon;

Action::Action() = default;
Action::~Action() = default;

const ActionPlan* Action::getPlan() const {
    // A separate flag, so a null plan is remembered too and not built again.
    if (!planBuilt_) {
        planBuilt_ = true;
        plan_ = ActionPlan::build(this);
    }
    return plan_.get();
}

void Action::startWithTarget(Node* target) {
    target_ = target;
    done_ = false;
}

void Action::stop() {
    target_ = nullptr;
}

bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(0.f, duration);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

double ActionInterval::step(double dt) {
    if (done_) {
        return dt;
    }
    elapsed_ += dt;
    // Testing for zero duration here also keeps the division below safe from it.
    if (duration_ <= 0.f || elapsed_ + kTimeEpsilon >= duration_) {
        update(1.f);
        done_ = true;
        // With duration 0.5 and elapsed 0.53, 0.03 is left; the clamp covers ending up to
        // kTimeEpsilon early.
        return std::max(0.0, elapsed_ - duration_);
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0;
}

double ActionInstant::step(double dt) {
    if (!done_) {
        done_ = true;
        update(1.f);
    }
    return dt;
}

} // namespace ke
