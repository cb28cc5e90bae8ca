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
    const uint32_t slot = owner.begin + owner.count;
    ++owner.count;
    action->retain();
    entries_[slot] = Entry{};
    entries_[slot].action = action;
    action->startWithTarget(target);

    const ActionPlan* plan = action->getPlan();
    if (plan && !plan->steps().empty()) {
        Entry& entry = entries_[slot];
        entry.steps = plan->steps().data();
        entry.count = static_cast<uint16_t>(plan->steps().size());
        entry.forever = plan->forever();
        entry.zeroLength = plan->zeroLength();
        enter(entry, 0, target);
    }
}

void ActionManager::grow(Target& target) {
    const uint32_t capacity = target.capacity * 2;
    if (target.begin + target.capacity == entries_.size()) {
        entries_.resize(target.begin + capacity); // the last range grows where it is
    } else {
        const auto begin = static_cast<uint32_t>(entries_.size());
        entries_.resize(begin + capacity);
        std::copy_n(entries_.begin() + target.begin, target.count, entries_.begin() + begin);
        unused_ += target.capacity;
        target.begin = begin;
    }
    target.capacity = capacity;
}

void ActionManager::detach(uint32_t target, uint32_t index, std::vector<Action*>& released) {
    Target& owner = targets_[target];
    Entry& entry = entries_[owner.begin + index];
    if (entry.action) {
        released.push_back(entry.action);
    }
    entry.action = nullptr;
    entry.steps = nullptr;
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
        if (entries_[owner.begin + i].action == action) {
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
        Action* a = entries_[owner.begin + i].action;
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
        Action* a = entries_[owner->begin + i].action;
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
        n += entries_[owner->begin + i].action != nullptr;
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
            n += entries_[owner.begin + i].action != nullptr;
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
// How far ahead of the loop the nodes and the plans' next steps are fetched.
constexpr std::size_t kNodesAhead = 8;
constexpr std::size_t kStepsAhead = 8;

void fetchAhead(const Node* node) {
    __builtin_prefetch(node, 1); // what a frame step touches sits in the node's first cache line
}
} // namespace

void ActionManager::enter(Entry& entry, uint16_t index, Node* node) {
    using Kind = ActionPlan::Kind;
    const ActionPlan::Step& step = entry.steps[index];
    entry.step = index;
    entry.kind = step.kind;
    entry.duration = step.duration;
    entry.elapsed = 0;
    switch (step.kind) {
    case Kind::MoveTo:
        entry.fromX = node->getPositionX();
        entry.fromY = node->getPositionY();
        entry.toX = step.x;
        entry.toY = step.y;
        break;
    case Kind::MoveBy: {
        Vec2 start = node->getPosition();
        Vec2 end = start + Vec2(step.x, step.y);
        entry.fromX = start.x;
        entry.fromY = start.y;
        entry.toX = end.x;
        entry.toY = end.y;
        break;
    }
    case Kind::ScaleTo:
        entry.fromX = node->getScaleX();
        entry.fromY = node->getScaleY();
        entry.toX = step.x;
        entry.toY = step.y;
        break;
    case Kind::FadeTo:
        entry.fromColor.r = node->getOpacity();
        entry.toColor.r = step.color.r;
        break;
    case Kind::TintTo:
        entry.fromColor = node->getColor();
        entry.toColor = step.color;
        break;
    case Kind::RotateTo:
        entry.fromX = node->getRotationSkewX();
        entry.fromY = node->getRotationSkewY();
        entry.toX = entry.toY = step.x;
        break;
    case Kind::RotateBy:
        entry.fromX = node->getRotationSkewX();
        entry.fromY = node->getRotationSkewY();
        entry.toX = entry.fromX + step.x;
        entry.toY = entry.fromY + step.x;
        break;
    case Kind::Delay:
    case Kind::Instant:
        break;
    }
}

inline void ActionManager::apply(const Entry& entry, Node* node, float t) {
    using Kind = ActionPlan::Kind;
    switch (entry.kind) {
    case Kind::MoveTo:
    case Kind::MoveBy:
        node->setPosition(lerp(entry.fromX, entry.toX, t), lerp(entry.fromY, entry.toY, t));
        break;
    case Kind::ScaleTo:
        node->setScaleX(lerp(entry.fromX, entry.toX, t));
        node->setScaleY(lerp(entry.fromY, entry.toY, t));
        break;
    case Kind::FadeTo:
        node->setOpacity(lerpByte(entry.fromColor.r, entry.toColor.r, t));
        break;
    case Kind::TintTo:
        node->setColor(Color3B(lerpByte(entry.fromColor.r, entry.toColor.r, t),
                               lerpByte(entry.fromColor.g, entry.toColor.g, t),
                               lerpByte(entry.fromColor.b, entry.toColor.b, t)));
        break;
    case Kind::RotateTo:
    case Kind::RotateBy:
        node->setRotationSkewX(lerp(entry.fromX, entry.toX, t));
        node->setRotationSkewY(lerp(entry.fromY, entry.toY, t));
        break;
    case Kind::Delay:
    case Kind::Instant:
        break;
    }
}

// The steps of a sequence (repeated or not) as its objects run them: a step that takes time ends on the
// first frame reaching its duration, exactly on its end value, and hands what is left of the frame to the
// next one; a repeat-forever starts over, unless nothing is left or its body takes no time.
inline bool ActionManager::stepPlain(Entry& entry, Node* node, double& remaining) {
    while (entry.step < entry.count && entry.kind != ActionPlan::Kind::Instant) {
        entry.elapsed += remaining;
        if (entry.duration > 0.f && entry.elapsed + kTimeEpsilon < entry.duration) {
            apply(entry, node, static_cast<float>(entry.elapsed / entry.duration));
            return true;
        }
        apply(entry, node, 1.f);
        remaining = std::max(0.0, entry.elapsed - entry.duration);
        if (entry.step + 1u < entry.count) {
            enter(entry, static_cast<uint16_t>(entry.step + 1u), node);
            continue;
        }
        if (!entry.forever) {
            entry.step = entry.count;
            return false;
        }
        enter(entry, 0, node);
        if (entry.zeroLength || remaining <= 0) {
            return true;
        }
    }
    return false;
}

bool ActionManager::advance(Entry& entry, Node* node, double remaining, bool& retained) {
    while (true) {
        if (stepPlain(entry, node, remaining)) {
            return false;
        }
        if (entry.step < entry.count) {
            // An instant: callbacks, show and hide run as themselves and the time goes on whole.
            if (!retained) {
                retained = true;
                entry.action->retain(); // the callback may stop it; its steps run out the frame
            }
            FiniteTimeAction* instant = entry.steps[entry.step].action;
            instant->startWithTarget(node);
            instant->step(remaining);
            instant->stop();
            if (entry.step + 1u < entry.count) {
                enter(entry, static_cast<uint16_t>(entry.step + 1u), node);
                continue;
            }
            entry.step = entry.count;
        }
        // Past the last step.
        if (!entry.forever) {
            return true;
        }
        if (entry.count > 0) {
            enter(entry, 0, node);
        }
        if (entry.zeroLength || remaining <= 0) {
            return false;
        }
    }
}

void ActionManager::stepEntry(uint32_t target, uint32_t index, double remaining) {
    auto holds = [this, target, index](const Action* a) {
        const Target& owner = targets_[target];
        return index < owner.count && entries_[owner.begin + index].action == a;
    };
    Entry& slot = entries_[targets_[target].begin + index];
    Action* action = slot.action;
    std::vector<Action*> released;
    if (slot.steps) {
        // Stepped on a copy: a callback may move the arrays, or stop this action, whose steps then still
        // run out the frame as a stepped object's would.
        Entry entry = slot;
        bool retained = false;
        const bool finished = advance(entry, targets_[target].node, remaining, retained);
        if (holds(action)) {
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
    if (action->isDone() && holds(action)) {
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
        // The arrays stream in; the nodes and the plans' next steps are elsewhere: ask for them early.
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
            if (at + kStepsAhead < entries_.size()) {
                const Entry& ahead = entries_[at + kStepsAhead];
                if (ahead.steps && ahead.elapsed + 2 * step >= ahead.duration) {
                    __builtin_prefetch(ahead.step + 1u < ahead.count ? ahead.steps + ahead.step + 1
                                                                     : ahead.steps);
                }
            }
            Entry& entry = entries_[at];
            if (!entry.action) {
                continue;
            }
            double remaining = step;
            if (entry.steps && stepPlain(entry, node, remaining)) {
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
        const auto begin = entries_.begin() + owner.begin;
        const auto end = std::remove_if(begin, begin + owner.count, [](const Entry& e) { return !e.action; });
        owner.count = static_cast<uint32_t>(end - begin);
        if (owner.count == 0) {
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
        std::vector<Entry> packed;
        packed.reserve(entries_.size() - unused_);
        for (Target& owner : targets_) {
            if (!owner.node) {
                continue;
            }
            const auto begin = static_cast<uint32_t>(packed.size());
            packed.insert(packed.end(), entries_.begin() + owner.begin,
                          entries_.begin() + owner.begin + owner.count);
            owner.begin = begin;
            owner.capacity = owner.count;
        }
        entries_.swap(packed);
        unused_ = 0;
    }
    for (Node* node : emptied) {
        node->release(); // may delete the node, whose destructor calls back in: its target is gone
    }
}

} // namespace ke
