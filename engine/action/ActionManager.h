// action: the per-frame runner of every node's actions. Nodes reach it through runAction/stopAllActions.
#pragma once

#include <cstddef>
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
    struct Element {
        Node* target = nullptr;
        std::vector<Action*> actions; // nullptr marks an action removed while updating
        std::size_t slot = 0;         // its place in order_
        bool paused = false;
        bool dirty = false; // listed in dirty_: has emptied slots to sweep
    };

    void detach(Element& element, std::size_t index);
    void compact();

    std::unordered_map<const Node*, Element*> elements_;
    // Targets in the order they got their first action; nullptr where one has gone (squeezed out once
    // the gaps are half of it), so dropping one target costs the same with ten or ten thousand.
    std::vector<Element*> order_;
    std::size_t gaps_ = 0;
    // The elements that lost an action since the last sweep: compact() looks at these only.
    std::vector<Element*> dirty_;
    bool updating_ = false;
};

} // namespace ke
