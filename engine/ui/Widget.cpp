/*
 * Turns raw touches into one press at a time, reported to a handler as BEGAN, MOVED and then ENDED
 * or CANCELED. Entering the scene registers a listener whose callbacks lead to the onTouch
 * methods, and leaving it removes that listener. The flag pressing_ marks a claimed touch; it is
 * cleared before the closing event is sent, so a handler that disables, hides or removes the
 * widget causes no second one. Derived classes follow the look through onHighlightChanged and
 * onLookStateChanged.
 */
#include "ui/Widget.h"

#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "scene/Director.h"

namespace ke {
namespace ui {

Widget* Widget::create() {
    return createRef<Widget>();
}

bool Widget::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

Widget::~Widget() {
    unregisterListener();
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // The new state is stored before the press is cancelled, so the handler already sees the
    // widget as disabled.
    if (!enabled_) {
        abandonPress();
    }
    onLookStateChanged();
}

void Widget::setBright(bool bright) {
    if (bright_ == bright) {
        return;
    }
    bright_ = bright;
    onLookStateChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) {
        return;
    }
    touchEnabled_ = enabled;
    if (!touchEnabled_) {
        abandonPress();
    }
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    // Without a listener the stored value is enough; registerListener applies it later.
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    // The point is brought into the widget's own space, so scaling and rotation need no handling
    // here. In a 100 x 40 widget, local (30, 50) is a miss.
    return Rect(0.f, 0.f, contentSize_.width, contentSize_.height).containsPoint(local);
}

bool Widget::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::acceptsTouchAt(const Vec2& worldPoint) const {
    return enabled_ && touchEnabled_ && isRunning() && isVisibleInTree() && hitTest(worldPoint);
}

void Widget::onEnter() {
    Node::onEnter();
    registerListener();
}

void Widget::onExit() {
    // Must come before the listener goes: after that no touch end would arrive, and the press
    // would stay held.
    abandonPress();
    unregisterListener();
    Node::onExit();
}

void Widget::setVisible(bool visible) {
    Node::setVisible(visible);
    if (!visible) {
        abandonPress();
    }
}

void Widget::registerListener() {
    if (listener_) {
        return;
    }
    // The callbacks reach this widget through a handle cleared when the listener goes, so a listener the
    // dispatcher still holds never calls into a widget that left (or no longer exists).
    handle_ = std::make_shared<Widget*>(this);
    // The callbacks capture this copy, so the cell outlives the widget's own share and can still
    // be read as null.
    std::shared_ptr<Widget*> h = handle_;
    listener_ = EventListenerTouchOneByOne::create();
    // The widget's own reference, given back in unregisterListener.
    listener_->retain();
    listener_->setSwallowTouches(swallowTouches_);
    listener_->onTouchBegan = [h](Touch* t, Event* e) { return *h && (*h)->onTouchBegan(t, e); };
    listener_->onTouchMoved = [h](Touch* t, Event* e) {
        if (*h) {
            (*h)->onTouchMoved(t, e);
        }
    };
    listener_->onTouchEnded = [h](Touch* t, Event* e) {
        if (*h) {
            (*h)->onTouchEnded(t, e);
        }
    };
    listener_->onTouchCancelled = [h](Touch* t, Event* e) {
        if (*h) {
            (*h)->onTouchCancelled(t, e);
        }
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
}

void Widget::unregisterListener() {
    if (!listener_) {
        return;
    }
    *handle_ = nullptr;
    handle_.reset();
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->removeEventListener(listener_);
    }
    listener_->release();
    listener_ = nullptr;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // A second finger is refused while the first is held.
    if (pressing_ || !acceptsTouchAt(touch->getLocation())) {
        return false;
    }
    pressing_ = true;
    setHighlighted(true);
    retain(); // the handler may remove this widget
    sendTouchEvent(TouchEventType::BEGAN);
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (!pressing_) {
        return;
    }
    // Sliding out drops the pressed look and sliding back restores it; the press itself goes on.
    setHighlighted(hitTest(touch->getLocation()));
    sendTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (!pressing_) {
        return;
    }
    pressing_ = false;
    setHighlighted(false);
    // Checked again at release, since an ancestor may have been hidden during the press, which
    // does not call this widget's setVisible.
    bool inside = enabled_ && touchEnabled_ && isVisibleInTree() && hitTest(touch->getLocation());
    sendTouchEvent(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(Touch*, Event*) {
    if (!pressing_) {
        return;
    }
    pressing_ = false;
    setHighlighted(false);
    sendTouchEvent(TouchEventType::CANCELED);
}

void Widget::sendTouchEvent(TouchEventType type) {
    if (touchCallback_) {
        // A copy: the handler may replace itself or remove this widget.
        TouchCallback callback = touchCallback_;
        retain();
        callback(this, type);
        release();
    }
}

void Widget::abandonPress() {
    if (!pressing_) {
        return;
    }
    // Cleared before the handler runs, so hiding or disabling the widget from there finds no press
    // to cancel.
    pressing_ = false;
    setHighlighted(false);
    sendTouchEvent(TouchEventType::CANCELED);
}

void Widget::setHighlighted(bool highlighted) {
    // The hook runs on real changes only, not on each move within the box.
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    onHighlightChanged();
}

} // namespace ui
} // namespace ke
