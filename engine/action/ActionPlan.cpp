/*
 * Flattens an action tree into a list of steps that hold each step's duration and end values.
 * build() unwraps a repeat-forever at the root, then add() walks the body recursively and appends
 * its steps in running order. One action without a matching step kind makes the whole tree
 * planless, so an action is never half planned.
 */
#include "action/ActionPlan.h"

#include "action/Actions.h"

#include <limits>
#include <typeinfo>

namespace ke {

namespace {
// The action must not be null, since typeid of a dereferenced null pointer throws.
template <class T> const T* exactly(const Action* action) {
    // Only the class itself: a game class derived from it may step differently.
    return typeid(*action) == typeid(T) ? static_cast<const T*>(action) : nullptr;
}
} // namespace

std::unique_ptr<ActionPlan> ActionPlan::build(const Action* root) {
    if (!root) {
        return nullptr;
    }
    auto plan = std::make_unique<ActionPlan>();
    const Action* body = root;
    if (const auto* forever = exactly<RepeatForever>(root)) {
        plan->forever_ = true;
        // The same test as in RepeatForever::step(), so both ways of stepping agree on which
        // bodies take no time.
        plan->zeroLength_ = forever->inner_->getDuration() <= 0.f;
        body = forever->inner_;
    }
    const auto* finite = dynamic_cast<const FiniteTimeAction*>(body);
    // ActionManager keeps a step's index and the step count in uint16_t, so a longer plan could
    // not be addressed.
    if (!finite || !plan->add(finite) || plan->steps_.size() > std::numeric_limits<uint16_t>::max()) {
        return nullptr;
    }
    return plan;
}

// On false, steps added earlier stay in steps_; build() then drops the whole plan.
bool ActionPlan::add(const FiniteTimeAction* action) {
    if (const auto* sequence = exactly<Sequence>(action)) {
        // A sequence inside a sequence runs its steps in the same order with the same hand-over of time.
        for (const FiniteTimeAction* s : sequence->steps_) {
            if (!add(s)) {
                return false;
            }
        }
        return true;
    }
    Step step;
    // Not retained: the pointer is good as long as the tree lives.
    step.action = const_cast<FiniteTimeAction*>(action);
    step.duration = action->getDuration();
    if (exactly<DelayTime>(action)) {
        step.kind = Kind::Delay;
    } else if (const auto* moveTo = exactly<MoveTo>(action)) {
        step.kind = Kind::MoveTo;
        step.x = moveTo->end_.x;
        step.y = moveTo->end_.y;
    } else if (const auto* moveBy = exactly<MoveBy>(action)) {
        step.kind = Kind::MoveBy;
        step.x = moveBy->delta_.x;
        // The change is stored rather than an end point, because the start is known only when the
        // step begins.
        step.y = moveBy->delta_.y;
    } else if (const auto* scale = exactly<ScaleTo>(action)) {
        step.kind = Kind::ScaleTo;
        step.x = scale->endX_;
        step.y = scale->endY_;
    } else if (exactly<FadeTo>(action) || exactly<FadeIn>(action) || exactly<FadeOut>(action)) {
        // FadeIn and FadeOut differ from FadeTo only in the to_ they are created with, so one kind
        // serves all three. Each is named because exactly() turns down derived classes.
        step.kind = Kind::FadeTo;
        step.color.r = static_cast<const FadeTo*>(action)->to_;
    } else if (const auto* tint = exactly<TintTo>(action)) {
        step.kind = Kind::TintTo;
        step.color = tint->to_;
    } else if (const auto* rotateTo = exactly<RotateTo>(action)) {
        step.kind = Kind::RotateTo;
        step.x = rotateTo->angle_;
    } else if (const auto* rotateBy = exactly<RotateBy>(action)) {
        step.kind = Kind::RotateBy;
        step.x = rotateBy->delta_;
    } else if (exactly<CallFunc>(action) || exactly<CallFuncN>(action) || exactly<Show>(action) ||
               exactly<Hide>(action)) {
        step.kind = Kind::Instant;
    } else {
        return false;
    }
    steps_.push_back(step);
    return true;
}

} // namespace ke
