// scene: the node tree.
//
// A node owns its children (it holds a reference to each). Children are kept in drawing order: by local
// z-order, and by arrival among equal z-orders. Transform: position, anchor point (a fraction of the content
// size), scale x/y, rotation with separate x and y skew parts, visibility. Opacity and colour cascade to the
// children unless a node switches cascading off. Actions and timers of a node run only while it is in the
// running scene, and stop for good when it is cleaned up (removed with clean-up).
#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "base/Ref.h"
#include "schedule/Scheduler.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ke {

class Action;
class Renderer;
class Touch;

class alignas(64) Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // --- tree ------------------------------------------------------------------------------------------
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    void addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->getTag() : 0); }
    void addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }

    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    // Direct children only; the first in drawing order wins.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T> T getChildByName(const std::string& name) const {
        return dynamic_cast<T>(getChildByName(name));
    }

    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // --- geometry --------------------------------------------------------------------------------------
    // The setters actions drive every frame are plain stores (no derived node changes them).
    void setPosition(const Vec2& position) {
        position_ = position;
        transformChanged();
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    // When set, the position places the node's lower-left corner (layers and scenes work this way),
    // while scaling and rotation still turn around the anchor point.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) {
        scaleX_ = scaleX;
        transformChanged();
    }
    void setScaleY(float scaleY) {
        scaleY_ = scaleY;
        transformChanged();
    }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Rotation in degrees, clockwise. setRotation sets both skew parts.
    void setRotation(float degrees);
    float getRotation() const { return rotationX_; }
    void setRotationSkewX(float degrees) {
        rotationX_ = degrees;
        transformChanged();
    }
    void setRotationSkewY(float degrees) {
        rotationY_ = degrees;
        transformChanged();
    }
    float getRotationSkewX() const { return rotationX_; }
    float getRotationSkewY() const { return rotationY_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // --- opacity and colour ----------------------------------------------------------------------------
    // Inline: a fade on a node with nothing following its colours (most of them, every frame) is two stores.
    void setOpacity(uint8_t opacity) {
        // All read before the stores, which as bytes could be anything to the compiler.
        const uint8_t parentOpacity = parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255;
        const bool followed = hasColorFollowers();
        opacity_ = opacity;
        displayedOpacity_ = static_cast<uint8_t>(opacity * parentOpacity / 255);
        if (followed) {
            displayedOpacityChanged();
        }
    }
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    // Whether a change of this node's displayed opacity or colour goes further: to its children, or to
    // what it draws with.
    bool hasColorFollowers() const { return colorsGoToParts_ || !children_.empty(); }
    // Whether this node passes its displayed opacity on to its children.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // --- transforms ------------------------------------------------------------------------------------
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's coordinates.
    Rect getBoundingBox() const;

    // --- lifecycle -------------------------------------------------------------------------------------
    // Derived classes that override these call the base version.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops every action and timer of this node and its children, and drops their input listeners.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Pauses or resumes this node's actions, timers and input listeners.
    void pause();
    void resume();

    // --- actions ---------------------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- scheduling ------------------------------------------------------------------------------------
    static constexpr unsigned int REPEAT_FOREVER = Scheduler::REPEAT_FOREVER;

    // update(dt) every frame.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);

    // Callbacks by key. The first run comes one interval after scheduling, or after `delay` when given;
    // `repeat` counts the runs after the first.
    void schedule(std::function<void(float)> callback, const std::string& key) {
        schedule(std::move(callback), 0.f, REPEAT_FOREVER, 0.f, key);
    }
    void schedule(std::function<void(float)> callback, float interval, const std::string& key) {
        schedule(std::move(callback), interval, REPEAT_FOREVER, 0.f, key);
    }
    void schedule(std::function<void(float)> callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Member-function timers: the function itself is the key, so unschedule(&T::f) stops schedule(&T::f).
    template <class T>
    void schedule(void (T::*fn)(float), float interval = 0.f, unsigned int repeat = REPEAT_FOREVER,
                  float delay = 0.f) {
        T* self = static_cast<T*>(this);
        schedule([self, fn](float dt) { (self->*fn)(dt); }, interval, repeat, delay, memberKey(fn));
    }
    template <class T> void scheduleOnce(void (T::*fn)(float), float delay) {
        T* self = static_cast<T*>(this);
        scheduleOnce([self, fn](float dt) { (self->*fn)(dt); }, delay, memberKey(fn));
    }
    template <class T> void unschedule(void (T::*fn)(float)) { unschedule(memberKey(fn)); }
    template <class T> bool isScheduled(void (T::*fn)(float)) const { return isScheduled(memberKey(fn)); }

    // --- drawing ---------------------------------------------------------------------------------------
    // Visits the subtree in drawing order: children below zero, this node, the other children.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform);
    virtual void draw(Renderer* renderer, const AffineTransform& transform);

    // A short type name for dumps and logs ("Node", "Sprite", ...).
    virtual const char* getTypeName() const { return "Node"; }

    Node();

protected:
    // Recomputes displayed opacity/colour from the parent's and, when anything follows them, passes them on.
    void updateDisplayedOpacity(uint8_t parentOpacity) {
        displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
        if (hasColorFollowers()) {
            displayedOpacityChanged();
        }
    }
    void updateDisplayedColor(const Color3B& parentColor);
    // Pass the displayed opacity/colour on down to the children. A node that draws through parts of its
    // own sets colorsGoToParts_ and overrides these to hand the colours to them too, after the base
    // version. The action manager calls these in the middle of its step, holding its own entry, so they
    // must not run or stop actions.
    virtual void displayedOpacityChanged();
    virtual void displayedColorChanged();
    // Marks the cached node-to-parent transform stale.
    void transformChanged() { transformDirty_ = true; }

    template <class F> static std::string memberKey(F fn) {
        std::string key(1 + sizeof(F), '\0');
        key[0] = '\x01';
        std::memcpy(&key[1], &fn, sizeof(F));
        return key;
    }

    void insertChild(Node* child, int z);
    void detachChild(Node* child, std::size_t index, bool cleanup);

    // What an animated node's frame step reads and writes, together in the first cache line (a node
    // starts on one): the moves, scales and fades it runs and the tree a fade passes its opacity down.
    Vec2 position_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    // The node-to-parent transform, computed again only after a change.
    mutable bool transformDirty_ = true;
    bool visible_ = true;
    uint8_t opacity_ = 255, displayedOpacity_ = 255;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = true;
    bool colorsGoToParts_ = false; // see displayedOpacityChanged()
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    float rotationX_ = 0.f, rotationY_ = 0.f;
    Color3B color_, displayedColor_;

    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    int tag_ = INVALID_TAG;
    std::string name_;
    void* userData_ = nullptr;

    Vec2 anchorPoint_;
    Size contentSize_;
    bool ignoreAnchorForPosition_ = false;
    mutable AffineTransform transform_;

    bool running_ = false;
};

} // namespace ke
