#include "action/ActionManager.h"

#include "action/Action.h"
#include "scene/Node.h"

#include <algorithm>

namespace ke {

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        return;
    }
    Element*& element = elements_[target];
    if (!element) {
        element = new Element();
        element->target = target;
        element->paused = paused;
        element->slot = order_.size();
        target->retain();
        order_.push_back(element);
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::detach(Element& element, std::size_t index) {
    Action* action = element.actions[index];
    element.actions[index] = nullptr;
    if (!element.dirty) {
        element.dirty = true;
        dirty_.push_back(&element);
    }
    if (action) {
        action->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) {
        return;
    }
    auto it = elements_.find(action->getTarget());
    if (it == elements_.end()) {
        return;
    }
    Element& element = *it->second;
    for (std::size_t i = 0; i < element.actions.size(); ++i) {
        if (element.actions[i] == action) {
            detach(element, i);
            break;
        }
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return;
    }
    Element& element = *it->second;
    for (std::size_t i = 0; i < element.actions.size(); ++i) {
        if (element.actions[i] && element.actions[i]->getTag() == tag) {
            detach(element, i);
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return;
    }
    Element& element = *it->second;
    for (std::size_t i = 0; i < element.actions.size(); ++i) {
        detach(element, i);
    }
    compact();
}

void ActionManager::removeAllActions() {
    std::vector<Element*> all = order_;
    for (Element* element : all) {
        if (!element) {
            continue;
        }
        for (std::size_t i = 0; i < element->actions.size(); ++i) {
            detach(*element, i);
        }
    }
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return nullptr;
    }
    for (Action* a : it->second->actions) {
        if (a && a->getTag() == tag) {
            return a;
        }
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto it = elements_.find(target);
    if (it == elements_.end()) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(it->second->actions.begin(), it->second->actions.end(), [](Action* a) { return a; }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t n = 0;
    for (const Element* e : order_) {
        if (!e) {
            continue;
        }
        n += static_cast<std::size_t>(
            std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
    }
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    auto it = elements_.find(target);
    if (it != elements_.end()) {
        it->second->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    auto it = elements_.find(target);
    if (it != elements_.end()) {
        it->second->paused = false;
    }
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Targets and actions added during this pass start next frame.
    const std::size_t targetCount = order_.size();
    for (std::size_t t = 0; t < targetCount; ++t) {
        Element* element = order_[t];
        if (!element || element->paused) {
            continue;
        }
        const std::size_t actionCount = element->actions.size();
        for (std::size_t i = 0; i < actionCount && !element->paused; ++i) {
            Action* action = element->actions[i];
            if (!action) {
                continue;
            }
            action->retain(); // a callback inside may stop this very action
            action->step(dt);
            if (action->isDone() && element->actions[i] == action) {
                action->stop();
                detach(*element, i);
            }
            action->release();
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    if (updating_ || dirty_.empty()) {
        return;
    }
    std::vector<Element*> dirty;
    dirty.swap(dirty_);
    std::vector<Element*> emptied;
    for (Element* element : dirty) {
        element->dirty = false;
        auto& actions = element->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        if (actions.empty()) {
            emptied.push_back(element);
        }
    }
    if (emptied.empty()) {
        return;
    }
    for (Element* element : emptied) {
        order_[element->slot] = nullptr;
    }
    gaps_ += emptied.size();
    if (gaps_ * 2 > order_.size()) {
        order_.erase(std::remove(order_.begin(), order_.end(), nullptr), order_.end());
        for (std::size_t i = 0; i < order_.size(); ++i) {
            order_[i]->slot = i;
        }
        gaps_ = 0;
    }
    for (Element* element : emptied) {
        elements_.erase(element->target);
        Node* target = element->target;
        delete element;
        target->release(); // may delete the node, whose destructor calls back in: the element is gone
    }
}

} // namespace ke
