#include "action/ActionManager.h"

#include "action/Action.h"
#include "action/Actions.h"
#include "action/Tween.h"
#include "scene/Node.h"

#include <algorithm>
#include <limits>

namespace ke {

using tween::blend;
using tween::blendByte;
using tween::kTimeEpsilon;
using tween::lerp;
using tween::lerpByte;

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::releaseAll(std::vector<Action*>& released) {
    // After the bookkeeping: a last reference may take a node with it, whose destructor calls back in.
    for (Action* action : released) {
        action->release();
    }
    released.clear();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        return;
    }
    std::size_t at = entries_.size();
    bool inRange = true;
    uint32_t t = 0;
    auto it = index_.find(target);
    if (it == index_.end()) {
        // A newcomer goes after every target there is (and is not stepped in a pass under way).
        t = static_cast<uint32_t>(targets_.size());
        Target fresh;
        fresh.node = target;
        fresh.begin = static_cast<uint32_t>(at);
        fresh.paused = paused;
        index_.emplace(target, t);
        targets_.push_back(fresh);
        target->retain();
        entries_.emplace_back();
        slots_.emplace_back();
    } else {
        t = it->second;
        Target& owner = targets_[t];
        if (owner.firstStray == kNone && owner.begin + owner.count == entries_.size()) {
            entries_.emplace_back(); // the last range grows where it is
            slots_.emplace_back();
            if (updating_ && at <= end_) {
                ++end_; // in a pass: stepped when reached, as a later target's action is
            }
        } else if (!updating_) {
            // Waits at the end until the next pass puts it after the target's other actions: many run
            // between two frames cost one move.
            entries_.emplace_back();
            slots_.emplace_back();
            inRange = false;
            const auto stray = static_cast<uint32_t>(strays_.size());
            strays_.push_back({static_cast<uint32_t>(at), kNone});
            if (owner.lastStray == kNone) {
                owner.firstStray = stray;
            } else {
                strays_[owner.lastStray].next = stray;
            }
            owner.lastStray = stray;
        } else {
            // Run from a callback: goes after the target's other actions at once, moving the entries
            // after them along by one.
            at = owner.begin + owner.count;
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{});
            slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), Slot{});
            for (std::size_t u = t + 1; u < targets_.size(); ++u) {
                ++targets_[u].begin;
            }
            if (at <= cursor_) {
                ++cursor_;
            }
            if (at <= end_) {
                ++end_;
            }
        }
    }
    Target& owner = targets_[t];
    if (inRange) {
        ++owner.count;
    }
    ++owner.live;

    Entry& entry = entries_[at];
    entry.node = target;
    entry.state = kObject;
    if (owner.paused) {
        entry.state |= kPaused;
    }
    if (updating_ && target == stepping_) {
        entry.state |= kHeld; // its target's turn this frame is under way
        ++held_;
    }
    slots_[at].action = action;
    action->retain();
    action->startWithTarget(target);

    const ActionPlan* plan = action->getPlan();
    if (plan && !plan->steps().empty()) {
        Slot& slot = slots_[at];
        slot.steps = plan->steps().data();
        slot.count = static_cast<uint16_t>(plan->steps().size());
        slot.forever = plan->forever();
        slot.zeroLength = plan->zeroLength();
        Entry& planned = entries_[at];
        planned.state = static_cast<uint8_t>((planned.state & ~kKind) | kPlain);
        enter(planned, slot, 0);
    }
}

template <class F> void ActionManager::forEachEntry(uint32_t t, F f) const {
    const Target& owner = targets_[t];
    for (std::size_t at = owner.begin; at < owner.begin + owner.count; ++at) {
        if (f(at)) {
            return;
        }
    }
    for (uint32_t s = owner.firstStray; s != kNone; s = strays_[s].next) {
        if (f(strays_[s].at)) {
            return;
        }
    }
}

void ActionManager::detach(uint32_t t, std::size_t at, std::vector<Action*>& released) {
    Slot& slot = slots_[at];
    if (!slot.action) {
        return;
    }
    released.push_back(slot.action);
    slot = Slot{};
    entries_[at].state = static_cast<uint8_t>(entries_[at].state & ~kKind);
    ++removed_;
    if (--targets_[t].live == 0) {
        emptied_.push_back(t);
    }
}

void ActionManager::detachAll(uint32_t t, std::vector<Action*>& released) {
    forEachEntry(t, [&](std::size_t at) {
        detach(t, at, released);
        return false;
    });
}

void ActionManager::removeAction(Action* action) {
    if (!action) {
        return;
    }
    auto it = index_.find(action->getTarget());
    if (it == index_.end()) {
        return;
    }
    std::vector<Action*> released;
    const uint32_t t = it->second;
    forEachEntry(t, [&](std::size_t at) {
        if (slots_[at].action != action) {
            return false;
        }
        detach(t, at, released);
        return true;
    });
    compact();
    releaseAll(released);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return;
    }
    std::vector<Action*> released;
    const uint32_t t = it->second;
    forEachEntry(t, [&](std::size_t at) {
        Action* a = slots_[at].action;
        if (!a || a->getTag() != tag) {
            return false;
        }
        detach(t, at, released);
        return true;
    });
    compact();
    releaseAll(released);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return;
    }
    std::vector<Action*> released;
    detachAll(it->second, released);
    compact();
    releaseAll(released);
}

void ActionManager::removeAllActions() {
    std::vector<Action*> released;
    for (uint32_t t = 0; t < targets_.size(); ++t) {
        if (targets_[t].node) {
            detachAll(t, released);
        }
    }
    compact();
    releaseAll(released);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return nullptr;
    }
    Action* found = nullptr;
    forEachEntry(it->second, [&](std::size_t at) {
        Action* a = slots_[at].action;
        if (a && a->getTag() == tag) {
            found = a;
        }
        return found != nullptr;
    });
    return found;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? 0 : targets_[it->second].live;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Target& owner : targets_) {
        if (owner.node) {
            n += owner.live;
        }
    }
    return n;
}

void ActionManager::setPaused(Node* target, bool paused) {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return;
    }
    targets_[it->second].paused = paused;
    forEachEntry(it->second, [&](std::size_t at) {
        uint8_t& state = entries_[at].state;
        state = static_cast<uint8_t>(paused ? state | kPaused : state & ~kPaused);
        return false;
    });
}

void ActionManager::pauseTarget(Node* target) {
    setPaused(target, true);
}

void ActionManager::resumeTarget(Node* target) {
    setPaused(target, false);
}

// --- the frame step -----------------------------------------------------------------------------------

namespace {
// How far ahead of the loop the nodes are fetched, and from how many entries on: below that they stay in
// the core's cache from one frame to the next and asking for them is only more work.
constexpr std::ptrdiff_t kNodesAhead = 8;
constexpr std::size_t kFetchFrom = 4096;
} // namespace

inline void ActionManager::enter(Entry& entry, const Slot& slot, uint16_t index) {
    const Node* node = entry.node;
    using Kind = ActionPlan::Kind;
    const ActionPlan::Step& step = slot.steps[index];
    entry.step = index;
    entry.kind = step.kind;
    entry.duration = ActionPlan::isInterval(step.kind) ? step.duration : 0.f;
    entry.elapsed = 0;
    float* v = entry.blend.v;
    switch (step.kind) {
    case Kind::MoveTo:
        v[0] = node->getPositionX();
        v[1] = node->getPositionY();
        v[2] = step.x;
        v[3] = step.y;
        break;
    case Kind::MoveBy: {
        Vec2 start = node->getPosition();
        Vec2 end = start + Vec2(step.x, step.y);
        v[0] = start.x;
        v[1] = start.y;
        v[2] = end.x;
        v[3] = end.y;
        break;
    }
    case Kind::ScaleTo:
        v[0] = node->getScaleX();
        v[1] = node->getScaleY();
        v[2] = step.x;
        v[3] = step.y;
        break;
    case Kind::FadeTo:
        entry.blend.c[0] = node->getOpacity();
        entry.blend.c[3] = step.color.r;
        break;
    case Kind::TintTo: {
        const Color3B& from = node->getColor();
        uint8_t* c = entry.blend.c;
        c[0] = from.r;
        c[1] = from.g;
        c[2] = from.b;
        c[3] = step.color.r;
        c[4] = step.color.g;
        c[5] = step.color.b;
        break;
    }
    case Kind::RotateTo:
        v[0] = node->getRotationSkewX();
        v[1] = node->getRotationSkewY();
        v[2] = v[3] = step.x;
        break;
    case Kind::RotateBy:
        v[0] = node->getRotationSkewX();
        v[1] = node->getRotationSkewY();
        v[2] = v[0] + step.x;
        v[3] = v[1] + step.x;
        break;
    case Kind::Delay:
    case Kind::Instant:
        break;
    }
}

inline void ActionManager::apply(const Entry& entry, float t) {
    Node* node = entry.node;
    using Kind = ActionPlan::Kind;
    const float* v = entry.blend.v;
    const uint8_t* c = entry.blend.c;
    switch (entry.kind) {
    case Kind::MoveTo:
    case Kind::MoveBy:
        node->setPosition(lerp(v[0], v[2], t), lerp(v[1], v[3], t));
        break;
    case Kind::ScaleTo:
        node->setScaleX(lerp(v[0], v[2], t));
        node->setScaleY(lerp(v[1], v[3], t));
        break;
    case Kind::FadeTo:
        node->setOpacity(lerpByte(c[0], c[3], t));
        break;
    case Kind::TintTo:
        node->setColor(Color3B(lerpByte(c[0], c[3], t), lerpByte(c[1], c[4], t), lerpByte(c[2], c[5], t)));
        break;
    case Kind::RotateTo:
    case Kind::RotateBy:
        node->setRotationSkewX(lerp(v[0], v[2], t));
        node->setRotationSkewY(lerp(v[1], v[3], t));
        break;
    case Kind::Delay:
    case Kind::Instant:
        break;
    }
}

// The steps of a sequence (repeated or not) as its objects run them: a step that takes time ends on the
// first frame reaching its duration, exactly on its end value, and hands what is left of the frame to the
// next one; a repeat-forever starts over, unless nothing is left or its body takes no time.
inline bool ActionManager::stepPlain(Entry& entry, const Slot& slot, double& remaining) {
    while (entry.step < slot.count && entry.kind != ActionPlan::Kind::Instant) {
        entry.elapsed += remaining;
        if (entry.duration > 0.f && entry.elapsed + kTimeEpsilon < entry.duration) {
            apply(entry, static_cast<float>(entry.elapsed / entry.duration));
            return true;
        }
        apply(entry, 1.f);
        remaining = std::max(0.0, entry.elapsed - entry.duration);
        if (entry.step + 1u < slot.count) {
            enter(entry, slot, static_cast<uint16_t>(entry.step + 1u));
            continue;
        }
        if (!slot.forever) {
            entry.step = slot.count;
            return false;
        }
        ++static_cast<RepeatForever*>(slot.action)->loops_; // a forever plan's root is one
        enter(entry, slot, 0);
        if (slot.zeroLength || remaining <= 0) {
            return true;
        }
    }
    return false;
}

bool ActionManager::advance(Entry& entry, const Slot& slot, double remaining, bool& retained) {
    while (true) {
        if (stepPlain(entry, slot, remaining)) {
            return false;
        }
        if (entry.step < slot.count) {
            // An instant: callbacks, show and hide run as themselves and the time goes on whole.
            if (!retained) {
                retained = true;
                slot.action->retain(); // the callback may stop it; its steps run out the frame
            }
            FiniteTimeAction* instant = slot.steps[entry.step].action;
            instant->startWithTarget(entry.node);
            instant->step(remaining);
            instant->stop();
            if (entry.step + 1u < slot.count) {
                enter(entry, slot, static_cast<uint16_t>(entry.step + 1u));
                continue;
            }
            entry.step = slot.count;
        }
        // Past the last step.
        if (!slot.forever) {
            return true;
        }
        ++static_cast<RepeatForever*>(slot.action)->loops_; // a forever plan's root is one
        enter(entry, slot, 0);
        if (slot.zeroLength || remaining <= 0) {
            return false;
        }
    }
}

void ActionManager::stepEntry(std::size_t at, double remaining) {
    // Copies: game code may move the arrays (cursor_ follows this entry) or stop this action.
    const Slot slot = slots_[at];
    Action* action = slot.action;
    Node* node = entries_[at].node;
    stepping_ = node;
    auto holds = [this, action] { return slots_[cursor_].action == action; };
    auto owner = [this, node] { return index_.find(node)->second; }; // while it holds, the node is there
    std::vector<Action*> released;
    if ((entries_[at].state & kKind) == kPlain) {
        // A stopped action's steps still run out the frame, as its objects' would; the entry keeps them
        // only while the action is still there.
        Entry entry = entries_[at];
        bool retained = false;
        const bool finished = advance(entry, slot, remaining, retained);
        if (holds()) {
            if (finished) {
                action->done_ = true;
                action->stop();
                detach(owner(), cursor_, released);
            } else {
                entry.state = entries_[cursor_].state; // paused meanwhile, say
                entries_[cursor_] = entry;
            }
        } else if (finished) {
            action->done_ = true;
        }
        stepping_ = nullptr;
        releaseAll(released);
        if (retained) {
            action->release();
        }
        return;
    }
    action->retain(); // a step inside may stop this very action
    action->step(remaining);
    if (action->isDone() && holds()) {
        action->stop();
        detach(owner(), cursor_, released);
    }
    stepping_ = nullptr;
    releaseAll(released);
    action->release();
}

// The usual frame of a planned entry: part way through a step that takes time, on a node whose change
// goes no further. False, with the entry as it was, for everything else.
inline bool ActionManager::stepMidway(Entry& entry, double step, double epsilon) {
    using Kind = ActionPlan::Kind;
    if (entry.state != kPlain) {
        return false;
    }
    const double elapsed = entry.elapsed + step;
    if (!(elapsed + epsilon < entry.duration)) { // an instant's duration is 0
        return false;
    }
    const auto t = static_cast<float>(elapsed / entry.duration);
    // Below 1 unless a step of over 16 s rounds its last moments up: those blend to the end value.
    if (!(t < 1.f)) {
        return false;
    }
    Node* node = entry.node;
    const float* v = entry.blend.v;
    switch (entry.kind) {
    case Kind::MoveTo:
    case Kind::MoveBy:
        node->setPosition(blend(v[0], v[2], t), blend(v[1], v[3], t));
        break;
    case Kind::ScaleTo:
        node->setScaleX(blend(v[0], v[2], t));
        node->setScaleY(blend(v[1], v[3], t));
        break;
    case Kind::RotateTo:
    case Kind::RotateBy:
        node->setRotationSkewX(blend(v[0], v[2], t));
        node->setRotationSkewY(blend(v[1], v[3], t));
        break;
    case Kind::Delay:
        break;
    case Kind::FadeTo:
        if (node->hasColorFollowers()) {
            return false; // passed on down the tree or to a widget's parts
        }
        node->setOpacity(blendByte(entry.blend.c[0], entry.blend.c[3], t));
        break;
    case Kind::TintTo:
    case Kind::Instant:
        return false;
    }
    entry.elapsed = elapsed;
    return true;
}

void ActionManager::update(float dt) {
    if (!strays_.empty()) {
        relayout();
    }
    updating_ = true;
    const double step = dt;
    // Targets added during this pass start next frame; so do actions added to a target already reached.
    end_ = entries_.size();
    // The loop runs on copies of cursor_, end_ and the array, taken again after anything that may run
    // code of a node (a callback, an action without a plan, a fade or tint passed down a node's tree).
    std::size_t i = 0;
    std::size_t end = end_;
    Entry* entries = entries_.data();
    auto reload = [&] {
        i = cursor_;
        end = end_;
        entries = entries_.data();
    };
    // Going forward, no elapsed time is below 0, so a step without length (an instant too) never passes
    // for one under way and needs no test of its own. A frame going backwards takes every entry the long
    // way.
    const double epsilon = step >= 0 ? kTimeEpsilon : std::numeric_limits<double>::infinity();
    for (; i < end; ++i) {
        {
            // Most entries, most frames: one tight loop until an entry needs more.
            Entry* e = entries + i;
            Entry* const stop = entries + end;
            // The nodes lie wherever they were made: asked for a few entries early.
            Entry* const fetchStop = end >= kFetchFrom && stop - e > kNodesAhead ? stop - kNodesAhead : e;
            while (e < fetchStop) {
                __builtin_prefetch(e[kNodesAhead].node, 1);
                if (!stepMidway(*e, step, epsilon)) {
                    break;
                }
                ++e;
            }
            if (e >= fetchStop) {
                while (e != stop && stepMidway(*e, step, epsilon)) {
                    ++e;
                }
            }
            i = static_cast<std::size_t>(e - entries);
            if (i == end) {
                break;
            }
        }
        Entry& entry = entries[i];
        double remaining = step;
        if (entry.state == kPlain) {
            const double elapsed = entry.elapsed + step;
            if (elapsed + epsilon < entry.duration) {
                // Mid-step: a fade passed on (the array may move meanwhile), a tint, a long step's end.
                entry.elapsed = elapsed;
                cursor_ = i;
                apply(entry, static_cast<float>(elapsed / entry.duration));
                reload();
                continue;
            }
            cursor_ = i;
            const bool done = stepPlain(entry, slots_[i], remaining);
            reload();
            if (done) {
                continue;
            }
        } else if (entry.state != kObject) {
            continue; // removed, paused or held
        } else {
            cursor_ = i;
        }
        stepEntry(cursor_, remaining); // may run game code
        reload();
    }
    updating_ = false;
    if (held_ > 0) {
        for (Entry& entry : entries_) {
            entry.state = static_cast<uint8_t>(entry.state & ~kHeld);
        }
        held_ = 0;
    }
    compact();
}

void ActionManager::compact() {
    if (updating_) {
        return;
    }
    std::vector<Node*> gone;
    if (!emptied_.empty()) {
        std::vector<uint32_t> emptied;
        emptied.swap(emptied_);
        for (uint32_t t : emptied) {
            Target& owner = targets_[t];
            if (owner.node && owner.live == 0) { // or running again since
                index_.erase(owner.node);
                gone.push_back(owner.node);
                owner.node = nullptr;
            }
        }
    }
    if (removed_ * 2 > entries_.size()) {
        relayout();
    }
    for (Node* node : gone) {
        node->release(); // may delete the node, whose destructor calls back in: its target is gone
    }
}

void ActionManager::relayout() {
    std::vector<Entry> entries;
    std::vector<Slot> slots;
    entries.reserve(entries_.size() - removed_);
    slots.reserve(entries_.size() - removed_);
    std::size_t kept = 0;
    for (uint32_t t = 0; t < targets_.size(); ++t) {
        Target owner = targets_[t];
        if (!owner.node) {
            continue;
        }
        const std::size_t begin = entries.size();
        forEachEntry(t, [&](std::size_t at) {
            if (slots_[at].action) {
                entries.push_back(entries_[at]);
                slots.push_back(slots_[at]);
            }
            return false;
        });
        owner.begin = static_cast<uint32_t>(begin);
        owner.count = static_cast<uint32_t>(entries.size() - begin);
        owner.firstStray = owner.lastStray = kNone;
        targets_[kept++] = owner;
    }
    entries_.swap(entries);
    slots_.swap(slots);
    targets_.resize(kept);
    strays_.clear();
    for (uint32_t t = 0; t < targets_.size(); ++t) {
        index_[targets_[t].node] = t;
    }
    removed_ = 0;
}

} // namespace ke
