// action: the per-frame runner of every node's actions. Nodes reach it through runAction/stopAllActions.
//
// The running actions sit in one array, each target's together, targets in the order they got their first
// action and each target's actions in the order they were run. Actions with a plan (see ActionPlan) keep
// their running state in that array and are stepped there, one pass over plain data; the rest are stepped
// through their own step().
#pragma once

#include "action/ActionPlan.h"
#include "base/Color.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ke {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target`; the manager holds a reference to both while the action runs.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();

    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    // One running action.
    struct Entry {
        Action* action = nullptr; // nullptr: removed while updating, squeezed out after
        // A planned action's steps (kept by its plan, which the action keeps); nullptr: stepped through
        // action->step().
        const ActionPlan::Step* steps = nullptr;
        // A planned action's state: the step it is in, the time spent in it and the values it blends.
        double elapsed = 0;
        float duration = 0.f;
        uint16_t step = 0;
        uint16_t count = 0; // of steps
        ActionPlan::Kind kind = ActionPlan::Kind::Delay;
        bool forever = false;
        bool zeroLength = false;
        float fromX = 0.f, fromY = 0.f, toX = 0.f, toY = 0.f;
        Color3B fromColor, toColor; // fades use r
    };

    // A node with running actions: its entries are entries_[begin, begin + count).
    struct Target {
        Node* node = nullptr; // nullptr: gone (squeezed out once the gaps are half of targets_)
        uint32_t begin = 0;
        uint32_t count = 0;
        uint32_t capacity = 0;
        bool paused = false;
        bool dirty = false; // listed in dirty_: has removed entries to squeeze out
    };

    Target* find(const Node* node);
    const Target* find(const Node* node) const;
    void grow(Target& target);
    // Takes entry `index` of `target` out; its reference goes to `released`.
    void detach(uint32_t target, uint32_t index, std::vector<Action*>& released);
    void compact();
    static void releaseAll(std::vector<Action*>& released);

    // Steps entry `index` of `target` by `remaining` seconds where game code may run: a callback, an
    // action without a plan, the end of an action.
    void stepEntry(uint32_t target, uint32_t index, double remaining);
    // Steps a planned entry by `remaining` seconds as far as no game code is due. True when its frame is
    // done; false with the time still to go in `remaining` when an instant step or the end is reached.
    static bool stepPlain(Entry& entry, Node* node, double& remaining);
    // Runs a planned entry's steps for `remaining` seconds; true once a plan that does not repeat ends.
    // Before the first callback it takes a reference to the entry's action, and says so in `retained`.
    static bool advance(Entry& entry, Node* node, double remaining, bool& retained);
    // Makes step `index` of the entry's plan the running one.
    static void enter(Entry& entry, uint16_t index, Node* node);
    static void apply(const Entry& entry, Node* node, float t);

    std::vector<Entry> entries_;
    std::vector<Target> targets_;
    std::unordered_map<const Node*, uint32_t> index_; // a node's place in targets_
    std::size_t gaps_ = 0;                            // targets_ whose node has gone
    std::size_t unused_ = 0;                          // entries_ no target owns any more
    // The targets that lost an action since the last sweep: compact() looks at these only.
    std::vector<uint32_t> dirty_;
    bool updating_ = false;
};

} // namespace ke
