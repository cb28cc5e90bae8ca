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
    // An entry's state: how the loop treats it.
    static constexpr uint8_t kGone = 0;   // removed (with the flags below or not): squeezed out later
    static constexpr uint8_t kPlain = 1;  // a planned action, stepped from its entry
    static constexpr uint8_t kObject = 2; // stepped through action->step()
    static constexpr uint8_t kKind = 3;   // the bits above
    static constexpr uint8_t kPaused = 4; // its target is paused
    static constexpr uint8_t kHeld = 8;   // run during the pass on a target it had reached: starts next frame

    // What the frame step reads and writes of a running action, 40 bytes: its node and, for a planned
    // one, the step it is in, the time spent in it and the values it blends between.
    struct Entry {
        double elapsed = 0;
        float duration = 0.f;
        uint16_t step = 0;
        uint8_t state = kGone;
        ActionPlan::Kind kind = ActionPlan::Kind::Delay;
        union Blend {
            float v[4] = {}; // from x, from y, to x, to y
            uint8_t c[6];    // colours: from r, g, b, to r, g, b (fades use the r's)
        } blend;
        Node* node = nullptr;
    };

    // The rest of it, beside it in slots_ (the same index): needed when a step ends.
    struct Slot {
        Action* action = nullptr;                // nullptr: removed
        const ActionPlan::Step* steps = nullptr; // the plan's, kept by the action; nullptr: no plan
        uint16_t count = 0;                      // of steps
        bool forever = false;
        bool zeroLength = false;
    };

    // A node with running actions: its entries are entries_[begin, begin + count), removed ones
    // included. Targets and their entries lie in the order they are stepped: targets by their first
    // action, each one's actions as they were run.
    struct Target {
        Node* node = nullptr; // nullptr: gone, its entries all removed
        uint32_t begin = 0;
        uint32_t count = 0;
        uint32_t live = 0; // entries still running
        // Actions run on it between frames while its range was not at the end: they wait at the end of
        // entries_, listed in strays_, until the next pass puts them in place (one move for them all).
        uint32_t firstStray = kNone;
        uint32_t lastStray = kNone;
        bool paused = false;
    };
    struct Stray {
        uint32_t at;   // in entries_
        uint32_t next; // in strays_, or kNone
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    // Takes entry `at` of target `t` out; its reference goes to `released`.
    void detach(uint32_t t, std::size_t at, std::vector<Action*>& released);
    void detachAll(uint32_t t, std::vector<Action*>& released);
    // Calls f(at) for each entry of target t, in the order they are stepped; stops when f says true.
    template <class F> void forEachEntry(uint32_t t, F f) const;
    // Lays the entries out again target by target in stepping order: strays in place, removed ones gone.
    void relayout();
    // Lets go of the targets left with nothing running and, once removed entries are half of them,
    // squeezes them out. Not while updating.
    void compact();
    static void releaseAll(std::vector<Action*>& released);
    void setPaused(Node* target, bool paused);

    // Steps entry `at` by `remaining` seconds where game code may run: a callback, an action without a
    // plan, the end of an action.
    void stepEntry(std::size_t at, double remaining);
    // Steps a planned entry by `remaining` seconds as far as no game code is due. True when its frame is
    // done; false with the time still to go in `remaining` when an instant step or the end is reached.
    static bool stepPlain(Entry& entry, const Slot& slot, double& remaining);
    // Runs a planned entry's steps for `remaining` seconds; true once a plan that does not repeat ends.
    // Before the first callback it takes a reference to the entry's action, and says so in `retained`.
    static bool advance(Entry& entry, const Slot& slot, double remaining, bool& retained);
    // Makes step `index` of the entry's plan the running one.
    static void enter(Entry& entry, const Slot& slot, uint16_t index);
    static void apply(const Entry& entry, float t);
    // The frame of a planned entry part way through a step, as far as it is plain stores; false when it
    // needs more (the step ends, a fade passed on, a paused or removed entry, an action without a plan).
    static bool stepMidway(Entry& entry, double step, double epsilon);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_; // entries_[i] and slots_[i] are one running action
    std::vector<Target> targets_;
    std::unordered_map<const Node*, uint32_t> index_; // a node's place in targets_
    std::vector<Stray> strays_;
    std::size_t removed_ = 0;       // entries_ removed, not yet squeezed out
    std::vector<uint32_t> emptied_; // targets left with nothing running
    // While updating: the entry being stepped, the end of the entries the pass steps, the node whose
    // game code runs, and how many entries are held for next frame.
    bool updating_ = false;
    std::size_t cursor_ = 0;
    std::size_t end_ = 0;
    const Node* stepping_ = nullptr;
    std::size_t held_ = 0;
};

} // namespace ke
