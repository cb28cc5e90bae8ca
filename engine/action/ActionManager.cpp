#include "action/ActionManager.h"

#include "action/Action.h"
#include "action/Tween.h"
#include "scene/Node.h"

#include <algorithm>

namespace ke {

using tween::kTimeEpsilon;
using tween::lerp;
using tween::lerpByte;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Target* ActionManager::find(const Node* node) {
    auto it = index_.find(node);
    return it == index_.end() ? nullptr : &targets_[it->second];
}

const ActionManager::Target* ActionManager::find(const Node* node) const {
    auto it = index_.find(node);
    return it == index_.end() ? nullptr : &targets_[it->second];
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
    auto it = index_.find(target);
    uint32_t t = 0;
    if (it == index_.end()) {
        t = static_cast<uint32_t>(targets_.size());
        Target fresh;
        fresh.node = target;
        fresh.begin = static_cast<uint32_t>(entries_.size());
        fresh.capacity = 1;
        fresh.paused = paused;
        entries_.emplace_back();
        slots_.emplace_back();
        targets_.push_back(fresh);
        index_.emplace(target, t);
        target->retain();
    } else {
        t = it->second;
    }
    Target& owner = targets_[t];
    if (owner.count == owner.capacity) {
        grow(owner);
    }
    const uint32_t at = owner.begin + owner.count;
    ++owner.count;
    action->retain();
    entries_[at] = Entry{};
    entries_[at].lane = Lane::Object;
    slots_[at] = Slot{};
    slots_[at].action = action;
    action->startWithTarget(target);

    const ActionPlan* plan = action->getPlan();
    if (plan && !plan->steps().empty()) {
        Slot& slot = slots_[at];
        slot.steps = plan->steps().data();
        slot.count = static_cast<uint16_t>(plan->steps().size());
        slot.forever = plan->forever();
        slot.zeroLength = plan->zeroLength();
        entries_[at].lane = Lane::Plain;
        enter(entries_[at], slot, 0, target);
    }
}

void ActionManager::grow(Target& target) {
    const uint32_t capacity = std::max(2u, target.capacity * 2);
    if (target.begin + target.capacity == entries_.size()) {
        entries_.resize(target.begin + capacity); // the last range grows where it is
        slots_.resize(target.begin + capacity);
    } else {
        const auto begin = static_cast<uint32_t>(entries_.size());
        entries_.resize(begin + capacity);
        slots_.resize(begin + capacity);
        std::copy_n(entries_.begin() + target.begin, target.count, entries_.begin() + begin);
        std::copy_n(slots_.begin() + target.begin, target.count, slots_.begin() + begin);
        unused_ += target.capacity;
        target.begin = begin;
    }
    target.capacity = capacity;
}

void ActionManager::detach(uint32_t target, uint32_t index, std::vector<Action*>& released) {
    Target& owner = targets_[target];
    const uint32_t at = owner.begin + index;
    if (slots_[at].action) {
        released.push_back(slots_[at].action);
    }
    entries_[at].lane = Lane::Gone;
    slots_[at] = Slot{};
    if (!owner.dirty) {
        owner.dirty = true;
        dirty_.push_back(target);
    }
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
    const Target& owner = targets_[it->second];
    for (uint32_t i = 0; i < owner.count; ++i) {
        if (slots_[owner.begin + i].action == action) {
            detach(it->second, i, released);
            break;
        }
    }
    compact();
    releaseAll(released);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return;
    }
    std::vector<Action*> released;
    const Target& owner = targets_[it->second];
    for (uint32_t i = 0; i < owner.count; ++i) {
        Action* a = slots_[owner.begin + i].action;
        if (a && a->getTag() == tag) {
            detach(it->second, i, released);
            break;
        }
    }
    compact();
    releaseAll(released);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = index_.find(target);
    if (it == index_.end()) {
        return;
    }
    std::vector<Action*> released;
    const uint32_t t = it->second;
    for (uint32_t i = 0; i < targets_[t].count; ++i) {
        detach(t, i, released);
    }
    compact();
    releaseAll(released);
}

void ActionManager::removeAllActions() {
    std::vector<Action*> released;
    for (uint32_t t = 0; t < targets_.size(); ++t) {
        if (!targets_[t].node) {
            continue;
        }
        for (uint32_t i = 0; i < targets_[t].count; ++i) {
            detach(t, i, released);
        }
    }
    compact();
    releaseAll(released);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Target* owner = find(target);
    if (!owner) {
        return nullptr;
    }
    for (uint32_t i = 0; i < owner->count; ++i) {
        Action* a = slots_[owner->begin + i].action;
        if (a && a->getTag() == tag) {
            return a;
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Target* owner = find(target);
    if (!owner) {
        return 0;
    }
    std::size_t n = 0;
    for (uint32_t i = 0; i < owner->count; ++i) {
        n += slots_[owner->begin + i].action != nullptr;
    }
    return n;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Target& owner : targets_) {
        if (!owner.node) {
            continue;
        }
        for (uint32_t i = 0; i < owner.count; ++i) {
            n += slots_[owner.begin + i].action != nullptr;
        }
    }
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Target* owner = find(target)) {
        owner->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Target* owner = find(target)) {
        owner->paused = false;
    }
}

// --- the frame step -----------------------------------------------------------------------------------

namespace {
// How far ahead of the loop the nodes are fetched.
constexpr std::size_t kNodesAhead = 8;

void fetchAhead(const Node* node) {
    __builtin_prefetch(node, 1); // what a frame step touches sits in the node's first cache line
}
} // namespace

inline void ActionManager::enter(Entry& entry, const Slot& slot, uint16_t index, Node* node) {
    using Kind = ActionPlan::Kind;
    const ActionPlan::Step& step = slot.steps[index];
    entry.step = index;
    entry.kind = step.kind;
    entry.duration = step.duration;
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

inline void ActionManager::apply(const Entry& entry, Node* node, float t) {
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
inline bool ActionManager::stepPlain(Entry& entry, const Slot& slot, Node* node, double& remaining) {
    while (entry.step < slot.count && entry.kind != ActionPlan::Kind::Instant) {
        entry.elapsed += remaining;
        if (entry.duration > 0.f && entry.elapsed + kTimeEpsilon < entry.duration) {
            apply(entry, node, static_cast<float>(entry.elapsed / entry.duration));
            return true;
        }
        apply(entry, node, 1.f);
        remaining = std::max(0.0, entry.elapsed - entry.duration);
        if (entry.step + 1u < slot.count) {
            enter(entry, slot, static_cast<uint16_t>(entry.step + 1u), node);
            continue;
        }
        if (!slot.forever) {
            entry.step = slot.count;
            return false;
        }
        enter(entry, slot, 0, node);
        if (slot.zeroLength || remaining <= 0) {
            return true;
        }
    }
    return false;
}

bool ActionManager::advance(Entry& entry, const Slot& slot, Node* node, double remaining, bool& retained) {
    while (true) {
        if (stepPlain(entry, slot, node, remaining)) {
            return false;
        }
        if (entry.step < slot.count) {
            // An instant: callbacks, show and hide run as themselves and the time goes on whole.
            if (!retained) {
                retained = true;
                slot.action->retain(); // the callback may stop it; its steps run out the frame
            }
            FiniteTimeAction* instant = slot.steps[entry.step].action;
            instant->startWithTarget(node);
            instant->step(remaining);
            instant->stop();
            if (entry.step + 1u < slot.count) {
                enter(entry, slot, static_cast<uint16_t>(entry.step + 1u), node);
                continue;
            }
            entry.step = slot.count;
        }
        // Past the last step.
        if (!slot.forever) {
            return true;
        }
        enter(entry, slot, 0, node);
        if (slot.zeroLength || remaining <= 0) {
            return false;
        }
    }
}

void ActionManager::stepEntry(uint32_t target, uint32_t index, double remaining) {
    const uint32_t at = targets_[target].begin + index;
    // Copies: a callback may move the arrays.
    const Slot slot = slots_[at];
    Action* action = slot.action;
    auto holds = [this, target, index, action] {
        const Target& owner = targets_[target];
        return index < owner.count && slots_[owner.begin + index].action == action;
    };
    std::vector<Action*> released;
    if (entries_[at].lane == Lane::Plain) {
        // A callback may stop this action, whose steps then still run out the frame as its objects'
        // would; the entry keeps them only while the action is still there.
        Entry entry = entries_[at];
        bool retained = false;
        const bool finished = advance(entry, slot, targets_[target].node, remaining, retained);
        if (holds()) {
            if (finished) {
                action->done_ = true;
                action->stop();
                detach(target, index, released);
            } else {
                entries_[targets_[target].begin + index] = entry;
            }
        } else if (finished) {
            action->done_ = true;
        }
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
        detach(target, index, released);
    }
    releaseAll(released);
    action->release();
}

void ActionManager::update(float dt) {
    updating_ = true;
    const double step = dt;
    // Targets added during this pass start next frame; so do actions added to a target already passed.
    const std::size_t targetCount = targets_.size();
    for (std::size_t t = 0; t < targetCount; ++t) {
        // The arrays stream in; the nodes are elsewhere: ask for them early.
        if (t + kNodesAhead < targetCount) {
            fetchAhead(targets_[t + kNodesAhead].node);
        }
        const Target* owner = &targets_[t];
        if (!owner->node || owner->paused) {
            continue;
        }
        Node* node = owner->node;
        const uint32_t count = owner->count;
        for (uint32_t i = 0; i < count; ++i) {
            const std::size_t at = owner->begin + i;
            Entry& entry = entries_[at];
            double remaining = step;
            if (entry.lane == Lane::Plain) {
                // The usual frame: part way through a step that takes time.
                if (entry.kind != ActionPlan::Kind::Instant) {
                    const double elapsed = entry.elapsed + step;
                    if (entry.duration > 0.f && elapsed + kTimeEpsilon < entry.duration) {
                        entry.elapsed = elapsed;
                        apply(entry, node, static_cast<float>(elapsed / entry.duration));
                        continue;
                    }
                }
                if (stepPlain(entry, slots_[at], node, remaining)) {
                    continue;
                }
            } else if (entry.lane == Lane::Gone) {
                continue;
            }
            // The rest may run game code, which may add targets and entries or pause this one.
            stepEntry(static_cast<uint32_t>(t), i, remaining);
            owner = &targets_[t];
            if (owner->paused) {
                break;
            }
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    if (updating_ || dirty_.empty()) {
        return;
    }
    std::vector<uint32_t> dirty;
    dirty.swap(dirty_);
    std::vector<Node*> emptied;
    for (uint32_t t : dirty) {
        Target& owner = targets_[t];
        owner.dirty = false;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < owner.count; ++i) {
            const uint32_t from = owner.begin + i;
            if (slots_[from].action) {
                entries_[owner.begin + kept] = entries_[from];
                slots_[owner.begin + kept] = slots_[from];
                ++kept;
            }
        }
        owner.count = kept;
        if (kept == 0) {
            index_.erase(owner.node);
            emptied.push_back(owner.node);
            owner.node = nullptr;
            unused_ += owner.capacity;
            ++gaps_;
        }
    }
    if (gaps_ * 2 > targets_.size()) {
        targets_.erase(
            std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return !t.node; }),
            targets_.end());
        for (uint32_t t = 0; t < targets_.size(); ++t) {
            index_[targets_[t].node] = t;
        }
        gaps_ = 0;
    }
    if (unused_ * 2 > entries_.size()) {
        // Lay the entries out again in the order they are stepped, each target's tight.
        std::vector<Entry> entries;
        std::vector<Slot> slots;
        entries.reserve(entries_.size() - unused_);
        slots.reserve(entries_.size() - unused_);
        for (Target& owner : targets_) {
            if (!owner.node) {
                continue;
            }
            const auto begin = static_cast<uint32_t>(entries.size());
            entries.insert(entries.end(), entries_.begin() + owner.begin,
                           entries_.begin() + owner.begin + owner.count);
            slots.insert(slots.end(), slots_.begin() + owner.begin,
                         slots_.begin() + owner.begin + owner.count);
            owner.begin = begin;
            owner.capacity = owner.count;
        }
        entries_.swap(entries);
        slots_.swap(slots);
        unused_ = 0;
    }
    for (Node* node : emptied) {
        node->release(); // may delete the node, whose destructor calls back in: its target is gone
    }
}

} // namespace ke
