// action: timed changes of a node, run by the ActionManager once per frame.
//
// Timing is exact: an action of duration T finishes on the first frame whose elapsed time reaches T and
// lands exactly on its end value. step() hands back the part of the frame's time the action did not use,
// so a sequence passes it on to its next step and repeated sequences do not drift.
#pragma once

#include "base/Ref.h"

#include <memory>

namespace ke {

class ActionPlan;
class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    Action();
    ~Action() override;

    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds. Returns the time left over once the action is done (0 while it runs).
    virtual double step(double dt) = 0;
    virtual bool isDone() const { return done_; }

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // This action as plain data for the ActionManager's own loop, or nullptr (built on first use).
    const ActionPlan* getPlan() const;

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = INVALID_TAG;

private:
    friend class ActionManager;

    mutable std::unique_ptr<ActionPlan> plan_;
    mutable bool planBuilt_ = false;
};

// An action with a known, finite duration (instant actions have duration 0).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Applies progress t in [0, 1].
    virtual void update(float t) = 0;

protected:
    float duration_ = 0.f;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    // The time stepped through step(). An action the manager runs from its plan (see ActionPlan) keeps
    // that time in the manager, and this stays where the action started.
    double getElapsed() const { return elapsed_; }

protected:
    bool initWithDuration(float duration);
    double elapsed_ = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    double step(double dt) override;
};

} // namespace ke
