// action: the concrete actions the game builds its timed behaviour from.
//
//   DelayTime, CallFunc, CallFuncN, Show, Hide, Blink, FadeIn, FadeOut, FadeTo, TintTo, ScaleTo, MoveTo,
//   MoveBy, RotateTo, RotateBy, EaseIn, Sequence, Spawn, Repeat, RepeatForever.
//
// Every create() returns an autoreleased action (nullptr on bad arguments); run it with Node::runAction.
#pragma once

#include "action/Action.h"
#include "base/Color.h"
#include "base/Geometry.h"

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace ke {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float) override {}
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> func);
    void update(float t) override;

private:
    std::function<void()> func_;
};

// Calls back with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> func);
    void update(float t) override;

private:
    std::function<void(Node*)> func_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
};

// Toggles visibility `times` times over `duration`; ends in the visibility the node had when it started.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    int times_ = 1;
    bool originalVisible_ = true;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    friend class ActionPlan;

protected:
    uint8_t from_ = 255;
    uint8_t to_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    friend class ActionPlan;

private:
    Color3B from_;
    Color3B to_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    friend class ActionPlan;

private:
    float startX_ = 1.f, startY_ = 1.f, endX_ = 1.f, endY_ = 1.f;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    friend class ActionPlan;

private:
    Vec2 start_;
    Vec2 end_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

    friend class ActionPlan;

private:
    Vec2 start_;
    Vec2 delta_;
};

// Turns both skew parts of the node's rotation from where they were at the start to an end angle each.
class RotateAction : public ActionInterval {
public:
    void update(float t) override;

protected:
    float startX_ = 0.f, startY_ = 0.f, endX_ = 0.f, endY_ = 0.f;
};

// Turns the node's rotation (both skew parts) to an angle, going the plain way from the start angle.
class RotateTo : public RotateAction {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;

    friend class ActionPlan;

private:
    float angle_ = 0.f;
};

class RotateBy : public RotateAction {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* target) override;

    friend class ActionPlan;

private:
    float delta_ = 0.f;
};

// Runs `inner` with progress t^rate: slow at first, fast at the end.
class EaseIn : public ActionInterval {
public:
    static EaseIn* create(ActionInterval* inner, float rate);
    ~EaseIn() override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    ActionInterval* inner_ = nullptr;
    float rate_ = 1.f;
};

// Runs its steps one after another; the time a step leaves over goes to the next one.
class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& steps);
    // Sequence::create(a, b, c): a trailing nullptr is accepted and ignored.
    template <class... A> static Sequence* create(FiniteTimeAction* first, A... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void update(float t) override; // jumps to progress t (used when a sequence is eased)
    void stop() override;

    friend class ActionPlan;

private:
    void enter(std::size_t index); // makes steps_[index] (or none past the end) the running step

    std::vector<FiniteTimeAction*> steps_;
    std::size_t current_ = 0;
    FiniteTimeAction* running_ = nullptr; // steps_[current_], kept at hand for the per-frame step
};

// Runs its actions at the same time; done when the longest is done.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A> static Spawn* create(FiniteTimeAction* first, A... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void update(float t) override;
    void stop() override;

private:
    std::vector<FiniteTimeAction*> actions_;
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* inner, unsigned int times);
    ~Repeat() override;
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void update(float t) override;
    void stop() override;

private:
    FiniteTimeAction* inner_ = nullptr;
    unsigned int times_ = 1;
    unsigned int count_ = 0;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* inner);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    double step(double dt) override;
    void stop() override;
    bool isDone() const override { return false; }
    unsigned int getLoops() const { return loops_; }

    friend class ActionPlan;
    friend class ActionManager; // counts the loops of the ones it steps from their plan

private:
    FiniteTimeAction* inner_ = nullptr;
    unsigned int loops_ = 0;
};

} // namespace ke
