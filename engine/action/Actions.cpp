/*
 * Builds actions and moves their targets through them. Simple actions read the node's state in
 * startWithTarget() and set a blend of start and end values in update(t), with t the progress from
 * 0 to 1. Containers retain their children and start, step and stop them. They can be driven in
 * two ways: step(dt) passes real time down and returns what is left over, while update(t) jumps to
 * a progress, as EaseIn needs. Callbacks may stop the action that is running them, so the step()
 * loops compare target_ with the target they began with before going on.
 */
#include "action/Actions.h"

#include "action/Tween.h"

#include "scene/Node.h"

#include <algorithm>
#include <cmath>

namespace ke {

namespace {

// The caller of create() owns no reference: whoever wants to keep the action must retain it, as
// the containers below do with their children.
template <class T> T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

using tween::lerp;
using tween::lerpByte;

// Nulls are dropped, which is what makes a trailing nullptr in the variadic create() harmless. An
// action listed twice is retained twice, and releaseAll() matches that.
std::vector<FiniteTimeAction*> retainAll(const std::vector<FiniteTimeAction*>& in) {
    std::vector<FiniteTimeAction*> out;
    for (FiniteTimeAction* a : in) {
        if (a) {
            a->retain();
            out.push_back(a);
        }
    }
    return out;
}

void releaseAll(std::vector<FiniteTimeAction*>& actions) {
    for (FiniteTimeAction* a : actions) {
        a->release();
    }
    actions.clear();
}

} // namespace

// --- instant and simple interval actions --------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = new CallFunc();
    a->func_ = std::move(func);
    return autoreleased(a);
}

void CallFunc::update(float) {
    // Calling an empty std::function throws, so an action made without a callback does nothing.
    if (func_) {
        func_();
    }
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> func) {
    auto* a = new CallFuncN();
    a->func_ = std::move(func);
    return autoreleased(a);
}

void CallFuncN::update(float) {
    if (func_) {
        func_(target_);
    }
}

Show* Show::create() {
    return autoreleased(new Show());
}
void Show::update(float) {
    target_->setVisible(true);
}

Hide* Hide::create() {
    return autoreleased(new Hide());
}
void Hide::update(float) {
    target_->setVisible(false);
}

Blink* Blink::create(float duration, int times) {
    auto* a = new Blink();
    a->initWithDuration(duration);
    // At least one blink, since update() divides by times_.
    a->times_ = std::max(1, times);
    return autoreleased(a);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

// With times_ 2 a slice is 0.5: t 0.1 shows the toggled state, 0.3 the original one, 0.6 the
// toggled one again. The end is handled apart because fmod would give 0 there and leave the node
// toggled.
void Blink::update(float t) {
    if (t >= 1.f) {
        target_->setVisible(originalVisible_);
        return;
    }
    float slice = 1.f / static_cast<float>(times_);
    float m = std::fmod(t, slice);
    // Each slice starts with the node toggled away from its starting state.
    target_->setVisible(m > slice / 2.f ? originalVisible_ : !originalVisible_);
}

// Puts the visibility back when the blink is cut short in its toggled half. This comes before the
// base stop() because it needs target_.
void Blink::stop() {
    if (target_) {
        target_->setVisible(originalVisible_);
    }
    ActionInterval::stop();
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->to_ = opacity;
    return autoreleased(a);
}

// The start opacity is read here, not in create(), so a fade late in a sequence begins from
// whatever the steps before it left.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    target_->setOpacity(lerpByte(from_, to_, t));
}

// Starts from the node's current opacity and does not set it to 0 first: a node already at 255
// shows no change.
FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->to_ = 255;
    return autoreleased(a);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->to_ = 0;
    return autoreleased(a);
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->to_ = Color3B(red, green, blue);
    return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    target_->setColor(
        Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)));
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}

// Only the start is taken from the node; endX_ and endY_ are absolute scales, not factors on the
// current one.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    target_->setScaleX(lerp(startX_, endX_, t));
    target_->setScaleY(lerp(startY_, endY_, t));
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    target_->setPosition(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t));
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Positions are worked out from start_, not added to the current one, so the result does not
// depend on the frame rate, but another position change made during the move is overwritten.
void MoveBy::update(float t) {
    Vec2 end = start_ + delta_;
    target_->setPosition(lerp(start_.x, end.x, t), lerp(start_.y, end.y, t));
}

// Shared by RotateTo and RotateBy, which differ only in how their startWithTarget() fills in the
// end angles.
void RotateAction::update(float t) {
    target_->setRotationSkewX(lerp(startX_, endX_, t));
    target_->setRotationSkewY(lerp(startY_, endY_, t));
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->angle_ = degrees;
    return autoreleased(a);
}

// No shortest way is looked for: from 350 to 10 degrees the node turns back through 340.
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getRotationSkewX();
    startY_ = target->getRotationSkewY();
    endX_ = endY_ = angle_;
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    a->delta_ = degrees;
    return autoreleased(a);
}

// Both parts get the same change, so a difference between them is kept, whereas RotateTo brings
// them to one angle.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getRotationSkewX();
    startY_ = target->getRotationSkewY();
    endX_ = startX_ + delta_;
    endY_ = startY_ + delta_;
}

// --- easing -------------------------------------------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* inner, float rate) {
    if (!inner) {
        return nullptr;
    }
    auto* a = new EaseIn();
    // Easing reshapes progress only; the total time stays that of the inner action.
    a->initWithDuration(inner->getDuration());
    a->inner_ = inner;
    inner->retain();
    a->rate_ = rate;
    return autoreleased(a);
}

EaseIn::~EaseIn() {
    if (inner_) {
        inner_->release();
    }
}

void EaseIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// With rate 2, half the time gives a quarter of the way. The inner action is driven by update()
// alone, so a container inside it goes through its progress jumps, not its step().
void EaseIn::update(float t) {
    inner_->update(t >= 1.f ? 1.f : std::pow(t, rate_));
}

void EaseIn::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// --- sequence -----------------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& steps) {
    auto* a = new Sequence();
    a->steps_ = retainAll(steps);
    float total = 0.f;
    for (FiniteTimeAction* s : a->steps_) {
        total += s->getDuration();
    }
    a->initWithDuration(total);
    return autoreleased(a);
}

Sequence::~Sequence() {
    releaseAll(steps_);
}

// Sets current_ and running_ together but does not start the step; callers do that. A null
// running_ past the end is what finishes the loop in step().
void Sequence::enter(std::size_t index) {
    current_ = index;
    running_ = index < steps_.size() ? steps_[index] : nullptr;
}

// Only the first step is started. Each later one starts when its turn comes, so it reads the node
// as the step before left it. With no steps, the first step() finishes at once and hands back all
// of dt.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    enter(0);
    if (running_) {
        running_->startWithTarget(target);
    }
}

// Returns 0 while a step is under way, or the unused time once the last has ended. With a first
// step of 0.3 s and dt 0.5, the second starts in the same frame and gets 0.2, so no time is lost
// between steps.
double Sequence::step(double dt) {
    if (done_) {
        return dt;
    }
    // Kept in a local because a callback inside s->step() can change target_.
    Node* target = target_;
    double remaining = dt;
    while (FiniteTimeAction* s = running_) {
        double left = s->step(remaining);
        if (!s->isDone()) {
            return 0;
        }
        s->stop();
        // A step's callback may have stopped this sequence (stopAllActions on its node).
        if (target_ != target) {
            return 0;
        }
        remaining = left;
        enter(current_ + 1);
        if (running_) {
            running_->startWithTarget(target);
        }
    }
    done_ = true;
    return remaining;
}

// With steps of 1 s and 3 s, t 0.5 is 2 s in: the first step is finished and stopped, the second
// started and given (2 - 1) / 3. current_ only moves forward, so a smaller t later does not bring
// back finished steps.
void Sequence::update(float t) {
    // Progress jumps (easing a sequence): finish the steps before t, then apply t to the one it lands in.
    float at = t * duration_;
    while (current_ < steps_.size()) {
        FiniteTimeAction* s = steps_[current_];
        float start = 0.f;
        for (std::size_t i = 0; i < current_; ++i) {
            start += steps_[i]->getDuration();
        }
        float end = start + s->getDuration();
        // At t 1 every remaining step is finished, even if rounding in the summed durations puts
        // its end slightly beyond `at`.
        if (at < end && t < 1.f) {
            s->update(s->getDuration() > 0.f ? (at - start) / s->getDuration() : 1.f);
            return;
        }
        s->update(1.f);
        s->stop();
        enter(current_ + 1);
        if (running_) {
            running_->startWithTarget(target_);
        }
    }
}

// Finished steps were stopped as they ended, so only the current one is left to stop, and none
// after a natural end.
void Sequence::stop() {
    if (current_ < steps_.size() && target_) {
        steps_[current_]->stop();
    }
    ActionInterval::stop();
}

// --- spawn --------------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new Spawn();
    a->actions_ = retainAll(actions);
    float longest = 0.f;
    for (FiniteTimeAction* s : a->actions_) {
        longest = std::max(longest, s->getDuration());
    }
    a->initWithDuration(longest);
    return autoreleased(a);
}

Spawn::~Spawn() {
    releaseAll(actions_);
}

// Clears the flags as well, so a spawn inside a repeat runs all its actions again each round.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* a : actions_) {
        a->startWithTarget(target);
    }
}

// Every unfinished action gets the whole dt. The time left over is measured against the longest:
// with actions of 1 s and 2 s and 2.1 s elapsed, 0.1 is returned.
double Spawn::step(double dt) {
    if (done_) {
        return dt;
    }
    Node* target = target_;
    elapsed_ += dt;
    bool all = true;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) {
            continue;
        }
        actions_[i]->step(dt);
        if (target_ != target) {
            return 0;
        }
        // Stopped once, here, then skipped by later steps and by stop().
        if (actions_[i]->isDone()) {
            actions_[i]->stop();
            finished_[i] = true;
        } else {
            all = false;
        }
    }
    if (!all) {
        return 0;
    }
    done_ = true;
    return std::max(0.0, elapsed_ - duration_);
}

// Progress is rescaled to each action's own length: in a 2 s spawn, a 1 s action is at 0.5 when t
// is 0.25 and finishes at t 0.5. One without length is finished on the first update.
void Spawn::update(float t) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) {
            continue;
        }
        float d = actions_[i]->getDuration();
        float local = d > 0.f ? std::min(1.f, t * duration_ / d) : 1.f;
        actions_[i]->update(local);
        if (local >= 1.f) {
            actions_[i]->stop();
            finished_[i] = true;
        }
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i] && target_) {
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

// --- repeats ------------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned int times) {
    if (!inner) {
        return nullptr;
    }
    auto* a = new Repeat();
    a->inner_ = inner;
    inner->retain();
    // Zero is allowed: the duration is then 0, the inner action is never started and step() ends
    // at once.
    a->times_ = times;
    a->initWithDuration(inner->getDuration() * static_cast<float>(times));
    return autoreleased(a);
}

Repeat::~Repeat() {
    inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    if (times_ > 0) {
        inner_->startWithTarget(target);
    }
}

// Time left from one round goes into the next, so a long frame can cover several. Each round
// restarts the inner action from the node's current state: a repeated MoveBy travels on, while a
// repeated MoveTo has nowhere left to go after the first.
double Repeat::step(double dt) {
    if (done_) {
        return dt;
    }
    Node* target = target_;
    double remaining = dt;
    while (count_ < times_) {
        double left = inner_->step(remaining);
        if (!inner_->isDone()) {
            return 0;
        }
        inner_->stop();
        if (target_ != target) {
            return 0;
        }
        remaining = left;
        if (++count_ < times_) {
            inner_->startWithTarget(target);
        }
    }
    done_ = true;
    return remaining;
}

// With 4 times and t 0.6, total is 2.4: two rounds are finished and the third gets 0.4. At t 1 all
// rounds are finished and nothing is left to update.
void Repeat::update(float t) {
    if (times_ == 0) {
        return;
    }
    float total = t * static_cast<float>(times_);
    auto whole = static_cast<unsigned int>(total);
    while (count_ < whole && count_ < times_) {
        inner_->update(1.f);
        inner_->stop();
        if (++count_ < times_) {
            inner_->startWithTarget(target_);
        }
    }
    if (count_ < times_) {
        inner_->update(total - static_cast<float>(whole));
    }
}

void Repeat::stop() {
    // Past the last round, or with times_ 0, the inner action is not running and must not be
    // stopped.
    if (count_ < times_ && target_) {
        inner_->stop();
    }
    ActionInterval::stop();
}

RepeatForever* RepeatForever::create(FiniteTimeAction* inner) {
    if (!inner) {
        return nullptr;
    }
    // No duration is set: this is a plain Action, not a FiniteTimeAction, so the type system keeps
    // it out of sequences, spawns and repeats.
    auto* a = new RepeatForever();
    a->inner_ = inner;
    inner->retain();
    return autoreleased(a);
}

RepeatForever::~RepeatForever() {
    inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    loops_ = 0;
    inner_->startWithTarget(target);
}

// Returns 0 on every path, as there is never an end to leave time over from. With a 0.2 s body and
// dt 0.5, two rounds finish and the third is left 0.1 s in.
double RepeatForever::step(double dt) {
    Node* target = target_;
    double remaining = dt;
    // A zero-length body runs once per frame rather than spinning.
    bool zeroLength = inner_->getDuration() <= 0.f;
    while (true) {
        double left = inner_->step(remaining);
        if (!inner_->isDone()) {
            return 0;
        }
        inner_->stop();
        if (target_ != target) {
            return 0;
        }
        ++loops_;
        // Restarted before either return below, so the next frame finds the body running even when
        // a round ended exactly with this frame.
        inner_->startWithTarget(target);
        // Such a body hands back all the time it is given, so remaining would never run out and
        // the loop would not end.
        if (zeroLength) {
            return 0;
        }
        remaining = left;
        if (remaining <= 0) {
            return 0;
        }
    }
}

void RepeatForever::stop() {
    if (target_) {
        inner_->stop();
    }
    Action::stop();
}

} // namespace ke
