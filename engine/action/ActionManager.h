// action: the per-frame runner of every node's actions. Nodes reach it through runAction/stopAllActions.
//
// The running actions sit in one array, each target's together, targets in the order they got their first
// action and each target's actions in the order they were run. Actions with a plan (see ActionPlan) keep
// their running state in that array and are stepped there, one pass over plain data; the rest are stepped
// through their own step().
#pragma once

#include "action/ActionPlan.h"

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
    enum class Lane : uint8_t {
        Plain,  // a planned action, stepped from its entry
        Object, // stepped through action->step()
        Gone,   // removed while updating, squeezed out after
    };

    // What the frame step reads and writes of a running action, 32 bytes: for a planned one the step it
    // is in, the time spent in it and the values it blends between.
    struct Entry {
        double elapsed = 0;
        float duration = 0.f;
        uint16_t step = 0;
        Lane lane = Lane::Gone;
        ActionPlan::Kind kind = ActionPlan::Kind::Delay;
        union Blend {
            float v[4] = {}; // from x, from y, to x, to y
            uint8_t c[6];    // colours: from r, g, b, to r, g, b (fades use the r's)
        } blend;
    };

    // The rest of it, beside it in slots_ (the same index): needed when a step ends.
    struct Slot {
        Action* action = nullptr;
        const ActionPlan::Step* steps = nullptr; // the plan's, kept by the action; nullptr: no plan
        uint16_t count = 0;                      // of steps
        bool forever = false;
        bool zeroLength = false;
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
    static bool stepPlain(Entry& entry, const Slot& slot, Node* node, double& remaining);
    // Runs a planned entry's steps for `remaining` seconds; true once a plan that does not repeat ends.
    // Before the first callback it takes a reference to the entry's action, and says so in `retained`.
    static bool advance(Entry& entry, const Slot& slot, Node* node, double remaining, bool& retained);
    // Makes step `index` of the entry's plan the running one.
    static void enter(Entry& entry, const Slot& slot, uint16_t index, Node* node);
    static void apply(const Entry& entry, Node* node, float t);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_; // entries_[i] and slots_[i] are one running action
    std::vector<Target> targets_;
    std::unordered_map<const Node*, uint32_t> index_; // a node's place in targets_
    std::size_t gaps_ = 0;                            // targets_ whose node has gone
    std::size_t unused_ = 0;                          // entries_ no target owns any more
    // The targets that lost an action since the last sweep: compact() looks at these only.
    std::vector<uint32_t> dirty_;
    bool updating_ = false;
};

} // namespace ke
