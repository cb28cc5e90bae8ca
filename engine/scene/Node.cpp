/*
 * Implements the scene tree node: ownership and ordering of children, cascading of colour and
 * opacity, cached transforms, lifecycle callbacks and drawing. Tree changes go through insertChild
 * and detachChild, which keep the child list sorted by z, and visit relies on that order. Timers,
 * actions and input listeners live in the director's managers, registered under the node's
 * address, so the node tells them when it pauses, resumes or dies. The running_ flag links these
 * parts: it decides whether an added child is entered at once and whether new timers and actions
 * start paused.
 */
#include "scene/Node.h"

#include "action/Action.h"
#include "action/ActionManager.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/Touch.h"
#include "scene/Director.h"

#include <algorithm>
#include <cmath>

namespace ke {

namespace {
// The number grows with every insertion, reorders included, so among siblings of equal z the
// larger number is the later one in the list.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}
ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}
} // namespace

Node* Node::create() {
    return createRef<Node>();
}

Node::Node() = default;

bool Node::init() {
    return true;
}

Node::~Node() {
    // A child that someone else still holds outlives this node, so its parent pointer is cleared
    // before the parent's reference is dropped. No exit or cleanup callbacks run here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    Director* director = Director::getInstance();
    // The managers know this node by its raw address, and the update callback captures it too, so
    // every registration has to go before the memory does.
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
}

// --- tree ----------------------------------------------------------------------------------------------

void Node::insertChild(Node* child, int z) {
    child->localZOrder_ = z;
    child->orderOfArrival_ = nextArrival();
    // Children stay sorted by z; a newcomer goes after every sibling of the same z.
    auto it = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int value, const Node* n) { return value < n->localZOrder_; });
    children_.insert(it, child);
}

// A node has one parent at a time: to move it, remove it from the old parent first, or the call is
// ignored with a warning.
void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        KE_LOG_WARN("addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        KE_LOG_WARN("addChild: node '%s' already has a parent; ignored", child->name_.c_str());
        return;
    }
    // This is the parent's reference, given back by detachChild or by the destructor.
    child->retain();
    child->tag_ = tag;
    child->parent_ = this;
    insertChild(child, localZOrder);
    // The child may carry displayed values from an earlier parent, so both are computed again
    // before it enters. When cascading is off, 255 and white are neutral: opacity * 255 / 255
    // leaves the child's own value.
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::WHITE);
    // Under a running parent both callbacks follow at once. Otherwise the child waits for the
    // parent's own onEnter, which reaches it through the child list.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        KE_LOG_WARN("addChild: null child ignored");
        return;
    }
    child->name_ = name;
    // Passing the current tag keeps it unchanged. The call is virtual, so a class that overrides
    // the tag overload sees named additions as well.
    addChild(child, localZOrder, child->tag_);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    child->retain(); // keep it alive through its exit callbacks
    // The exit callbacks run while the child is still in the list with its parent pointer set, so
    // they can still reach the parent.
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // An exit callback may have changed the children; find the child again.
    if (index >= children_.size() || children_[index] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end()) {
            // A callback already removed the child, and that nested call dropped the parent's
            // reference, so only the one taken above is left to release.
            child->release();
            return;
        }
        index = static_cast<std::size_t>(it - children_.begin());
    }
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parent_ = nullptr;
    child->release(); // the parent's reference
    child->release(); // ours
}

// A pointer that is not among the direct children, null included, is ignored.
void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    detachChild(child, static_cast<std::size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Emptiness is tested again each round because exit callbacks may change the list. Taking the
    // last child means the erase shifts no siblings.
    while (!children_.empty()) {
        detachChild(children_.back(), children_.size() - 1, cleanup);
    }
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        // Without a parent the value is just stored; addChild(child) reads it later as the default
        // z.
        localZOrder_ = z;
    }
}

// Ownership does not change, so there is no retain or release. The child gets a new arrival number
// even when z stays the same: with A and B both at 0, reordering A to 0 gives B, A.
void Node::reorderChild(Node* child, int localZOrder) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    insertChild(child, localZOrder);
}

// --- geometry --------------------------------------------------------------------------------------------

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    transformChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorForPosition_ = ignore;
    transformChanged();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformChanged();
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Equal skew parts make a pure rotation; different ones shear the node.
void Node::setRotation(float degrees) {
    setRotationSkewX(degrees);
    setRotationSkewY(degrees);
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

// --- opacity and colour ----------------------------------------------------------------------------------

void Node::displayedOpacityChanged() {
    // Each child multiplies this into its own opacity and calls its own displayedOpacityChanged,
    // so a change travels down until it meets nodes with no followers.
    const uint8_t passed = cascadeOpacity_ ? displayedOpacity_ : 255;
    for (Node* child : children_) {
        child->updateDisplayedOpacity(passed);
    }
}

// This node's own displayed opacity does not depend on the flag, so only the children are
// recomputed.
void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    uint8_t passed = cascadeOpacity_ ? displayedOpacity_ : 255;
    for (Node* child : children_) {
        child->updateDisplayedOpacity(passed);
    }
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    // White is the neutral factor, used when there is no parent or the parent does not cascade its
    // colour.
    Color3B parentColor = Color3B::WHITE;
    if (parent_ && parent_->cascadeColor_) {
        parentColor = parent_->displayedColor_;
    }
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // The products are computed as int, so they cannot overflow a byte, and the division rounds
    // down: 200 under a parent's 128 gives 25600 / 255 = 100.
    displayedColor_ = Color3B(static_cast<uint8_t>(color_.r * parentColor.r / 255),
                              static_cast<uint8_t>(color_.g * parentColor.g / 255),
                              static_cast<uint8_t>(color_.b * parentColor.b / 255));
    if (hasColorFollowers()) {
        displayedColorChanged();
    }
}

void Node::displayedColorChanged() {
    const Color3B passed = cascadeColor_ ? displayedColor_ : Color3B::WHITE;
    for (Node* child : children_) {
        child->updateDisplayedColor(passed);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    Color3B passed = cascadeColor_ ? displayedColor_ : Color3B::WHITE;
    for (Node* child : children_) {
        child->updateDisplayedColor(passed);
    }
}

// --- transforms ------------------------------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    // Each change to position, scale, rotation, anchor or size must call transformChanged, or this
    // returns a stale matrix. The cache fields are mutable so that a const call can refill them.
    if (!transformDirty_) {
        return transform_;
    }
    Vec2 anchor = getAnchorPointInPoints();
    float x = position_.x;
    float y = position_.y;
    // Adding the anchor offset here cancels the subtraction below at scale 1 without rotation, so
    // the lower-left corner lands on the position.
    if (ignoreAnchorForPosition_) {
        x += anchor.x;
        y += anchor.y;
    }
    AffineTransform t;
    // Unrotated nodes skip the trigonometry; b and c keep the values of a default AffineTransform.
    if (rotationX_ == 0.f && rotationY_ == 0.f) {
        t.a = scaleX_;
        t.d = scaleY_;
    } else {
        // Angles are clockwise in degrees while this matrix turns counter-clockwise, hence the
        // minus. At 90 degrees the node's x axis points to (0, -1), straight down.
        float radX = -degreesToRadians(rotationX_);
        float radY = -degreesToRadians(rotationY_);
        float cx = std::cos(radX), sx = std::sin(radX);
        float cy = std::cos(radY), sy = std::sin(radY);
        t.a = cy * scaleX_;
        t.b = sy * scaleX_;
        t.c = -sx * scaleY_;
        t.d = cx * scaleY_;
    }
    // The translation is chosen so that the anchor point lands on (x, y). With position (100,
    // 100), anchor offset (50, 25) and scale 2, tx = 100 - 2 * 50 = 0 and ty = 100 - 2 * 25 = 50.
    t.tx = x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = y - (t.b * anchor.x + t.d * anchor.y);
    transform_ = t;
    transformDirty_ = false;
    return t;
}

// Only the local matrices are cached, so each call multiplies through all ancestors up to the
// root.
AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        t = t.then(p->getNodeToParentTransform());
    }
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Plain node space starts at the lower-left corner. For a 100 x 50 node anchored at its middle,
// the centre is (50, 25) there and (0, 0) here.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// Covers this node's own content size; children that reach outside it are not counted.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

// --- lifecycle -------------------------------------------------------------------------------------------

namespace {
// Lifecycle callbacks may add or remove siblings: walk a retained copy of the children.
template <class F> void forEachChildSafely(const std::vector<Node*>& children, F f) {
    std::vector<Node*> copy = children;
    // All are retained before the first call, since the callback of one child may remove another
    // further along the copy.
    for (Node* c : copy) {
        c->retain();
    }
    for (Node* c : copy) {
        f(c);
    }
    for (Node* c : copy) {
        c->release();
    }
}
} // namespace

void Node::onEnter() {
    // Set before the children are visited, so a child added by one of their callbacks is entered
    // by addChild; it is not in the copy being walked, so it is not entered twice.
    running_ = true;
    forEachChildSafely(children_, [](Node* c) { c->onEnter(); });
    resume();
}

void Node::onEnterTransitionDidFinish() {
    forEachChildSafely(children_, [](Node* c) { c->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChildSafely(children_, [](Node* c) { c->onExitTransitionDidStart(); });
}

void Node::onExit() {
    // Mirrors onEnter, which resumes last: here the node pauses first, then its children exit.
    pause();
    running_ = false;
    forEachChildSafely(children_, [](Node* c) { c->onExit(); });
}

// Leaves the children attached and running_ untouched; it only removes what the subtree has
// registered.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    forEachChildSafely(children_, [](Node* c) { c->cleanup(); });
}

// Affects this node alone. Children pause in onExit because each one runs its own.
void Node::pause() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
    Director::getInstance()->getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
    Director::getInstance()->getEventDispatcher()->resumeEventListenersForTarget(this);
}

// --- actions ---------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        KE_LOG_WARN("runAction: null action on node '%s' ignored", name_.c_str());
        return nullptr;
    }
    // On a node that is not running, the action is added paused; onEnter starts it through resume.
    // An action run from init therefore waits until the node enters.
    actionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    actionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, this);
}
std::size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- scheduling ------------------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda calls the virtual update, so a derived override is what runs.
    scheduler()->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !running_);
}

void Node::unscheduleUpdate() {
    scheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
    // With interval 0.5, repeat 2 and no delay, the runs come at 0.5, 1.0 and 1.5 seconds: three
    // in all.
    scheduler()->schedule(std::move(callback), this, interval, repeat, delay, !running_, key);
}

// Scheduling a key that is still pending changes the wait but keeps the time already elapsed;
// unschedule it first to start afresh.
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // A one-shot runs `delay` after scheduling; as a first run with no repeats.
    scheduler()->schedule(std::move(callback), this, delay, 0, 0.f, !running_, key);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}
bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, const_cast<Node*>(this));
}
void Node::unscheduleAllCallbacks() {
    scheduler()->unscheduleAllForTarget(this);
}

// --- drawing ---------------------------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    // Returning here hides the whole subtree, whatever the children's own visibility.
    if (!visible_) {
        return;
    }
    AffineTransform transform = getNodeToParentTransform().then(parentTransform);
    std::size_t i = 0;
    // The index carries over to the second loop. With children at -2, -1, 0 and 3, the first two
    // are drawn behind this node, and the second loop continues at index 2.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, transform);
    }
    draw(renderer, transform);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, transform);
    }
}

// A plain node draws nothing and serves to group and transform its children; derived classes
// override this.
void Node::draw(Renderer*, const AffineTransform&) {}

} // namespace ke
