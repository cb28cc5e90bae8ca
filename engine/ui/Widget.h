// ui: the base of the touchable widgets (button, text, text field).
//
// A widget hears touches through its own one-by-one listener, registered while it is in the running
// scene, at its place in the drawing order. It claims a touch only when the touch begins inside its box
// (the content rectangle, taken in world space through its full transform), it is enabled and
// touch-enabled, and it and every ancestor are visible. Claimed touches are swallowed unless
// setSwallowTouches(false).
//
// Touch-event types handed to the handler: BEGAN (0) when a press starts inside, MOVED (1) for every move
// of a claimed touch (inside or out), ENDED (2) only when the touch is released inside, CANCELED (3) when
// it is released outside, the system cancels it, or the widget is disabled, hidden or removed while held.
// A press released outside therefore never reaches the handler as ENDED.
#pragma once

#include "base/Geometry.h"
#include "scene/Node.h"

#include <functional>
#include <memory>

namespace ke {

class EventListenerTouchOneByOne;
class Event;
class Touch;

namespace ui {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;

    static Widget* create();
    bool init() override;
    ~Widget() override;

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }

    // A disabled widget takes no touches (and a button shows its disabled look).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Bright off shows the disabled look without changing whether touches are taken.
    virtual void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // True while a claimed touch is held inside the widget (the pressed look).
    bool isHighlighted() const { return highlighted_; }

    // Whether a point in world coordinates lies in the widget's box.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // This node and all its ancestors are visible.
    bool isVisibleInTree() const;
    // Could a touch begun at this point be claimed now?
    bool acceptsTouchAt(const Vec2& worldPoint) const;

    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;

    const char* getTypeName() const override { return "Widget"; }

protected:
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Look hooks for the derived widgets.
    virtual void onHighlightChanged() {}
    virtual void onLookStateChanged() {}
    // Whether the disabled look applies (disabled or not bright).
    bool showsDisabledLook() const { return !enabled_ || !bright_; }

    void sendTouchEvent(TouchEventType type);
    // Ends a held press as cancelled (disabled, hidden or removed while held).
    void abandonPress();
    void setHighlighted(bool highlighted);

private:
    void registerListener();
    void unregisterListener();

    TouchCallback touchCallback_;
    EventListenerTouchOneByOne* listener_ = nullptr;
    std::shared_ptr<Widget*> handle_;
    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool highlighted_ = false;
    bool pressing_ = false; // a claimed touch is held
};

} // namespace ui
} // namespace ke
