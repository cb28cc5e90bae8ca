/*
 * Ties the touch listener to the pop-up's life: init() only sets up the veil, the listener is made
 * once the enter transition has finished, and the destructor removes and releases it. The
 * listener's lambdas forward to the virtual handlers, so a derived pop-up changes what a touch
 * does by overriding them and registers nothing itself.
 */
#include "PopLayer.h"

#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "scene/Director.h"

PopLayer* PopLayer::create() {
    return ke::createRef<PopLayer>();
}

PopLayer::~PopLayer() {
    // Null when the pop-up was never entered; otherwise the release gives back the reference
    // retained on entry.
    if (touchListener) {
        ke::Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener);
        touchListener->release();
    }
}

bool PopLayer::init() {
    return ke::LayerColor::initWithColor(ke::Color4B(0, 0, 0, 200));
}

void PopLayer::onEnterTransitionDidFinish() {
    ke::LayerColor::onEnterTransitionDidFinish();
    if (touchListener && touchListener->isRegistered()) {
        return; // entered again without a clean-up in between: the listener is still in place
    }
    // A listener still held but no longer registered is replaced, so its reference has to be given
    // back first or it would leak.
    if (touchListener) {
        touchListener->release();
    }
    touchListener = ke::EventListenerTouchOneByOne::create();
    touchListener->retain();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](ke::Touch* touch, ke::Event* event) {
        return onTouchBegan(touch, event);
    };
    touchListener->onTouchMoved = [this](ke::Touch* touch, ke::Event* event) { onTouchMoved(touch, event); };
    touchListener->onTouchEnded = [this](ke::Touch* touch, ke::Event* event) { onTouchEnded(touch, event); };
    ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener,
                                                                                              this);
}

void PopLayer::onExit() {
    ke::LayerColor::onExit();
}

bool PopLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    return true;
}

void PopLayer::onTouchMoved(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void PopLayer::onTouchEnded(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

bool PopLayer::hasWayOut(const ke::Node* wayOut, const char* layout, const char* what) {
    if (wayOut) {
        return true;
    }
    ke::logAt(ke::LogLevel::Warning, "game", "%s: no %s; the pop-up is not opened, it would have no way out",
              layout, what);
    return false;
}

ke::ActionInterval* PopLayer::createPopIn() {
    // The steps last 0.2 + 0.1 + 0.06 = 0.36 s, which POP_IN_DURATION repeats: change them
    // together.
    return ke::Sequence::create(ke::ScaleTo::create(0.2f, 1.2f), ke::ScaleTo::create(0.1f, 0.9f),
                                ke::ScaleTo::create(0.06f, 1.0f));
}

void PopLayer::popIn(ke::Node* node) {
    if (!node) {
        return;
    }
    // The first step scales from whatever is set now, so without this a node at 1 would only swell
    // to 1.2 instead of growing from nothing.
    node->setScale(0.f);
    node->runAction(createPopIn());
}
