// action: an action tree written out as plain data, so the ActionManager can step it in one loop.
//
// The game's actions are mostly a move, a scale, a fade, a delay or a callback, alone, in a sequence, or
// in a sequence repeated forever. For those the manager keeps the running state (the step it is in, the
// time spent in it, the values it started from) in its own array and steps it there, instead of walking
// the tree of action objects every frame. The plan is what the tree says: its steps in order, their
// durations and end values. It is built once per root action and kept by it (the tree cannot change
// after it is made). Every other action (spawns, eases, repeats, blinks, animations...) has no plan and
// is stepped through its own step().
#pragma once

#include "base/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ke {

class Action;
class FiniteTimeAction;

class ActionPlan {
public:
    enum class Kind : uint8_t {
        Delay,
        MoveTo,
        MoveBy,
        ScaleTo,
        FadeTo,
        TintTo,
        RotateTo,
        RotateBy,
        Instant, // callbacks, show and hide: run through the action itself, they take no time
    };

    struct Step {
        FiniteTimeAction* action = nullptr; // owned by the tree
        float duration = 0.f;
        float x = 0.f, y = 0.f; // end value, or change for the "by" kinds
        Kind kind = Kind::Delay;
        Color3B color; // TintTo's end colour; FadeTo's end opacity is color.r
    };

    // The plan of `root`, or nullptr when it (or anything inside it) has to be stepped as an object.
    static std::unique_ptr<ActionPlan> build(const Action* root);

    static bool isInterval(Kind kind) { return kind != Kind::Instant; }

    const std::vector<Step>& steps() const { return steps_; }
    // A repeat-forever: after the last step it starts over from the first.
    bool forever() const { return forever_; }
    // A repeat-forever whose body takes no time runs it once a frame rather than spinning.
    bool zeroLength() const { return zeroLength_; }

private:
    bool add(const FiniteTimeAction* action);

    std::vector<Step> steps_;
    bool forever_ = false;
    bool zeroLength_ = false;
};

} // namespace ke
