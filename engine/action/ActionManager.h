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
        bool paused = false;
    };

    void detach(Element& element, std::size_t index);
    void compact();

    std::unordered_map<const Node*, Element*> elements_;
    std::vector<Element*> order_;
    bool updating_ = false;
};

} // namespace ke
