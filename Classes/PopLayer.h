// The base of every modal pop-up: a black veil at alpha 200 over the whole design area that claims and
// swallows every touch while it is in the running scene, so nothing beneath it can be touched.
//
// Derived pop-ups call PopLayer::init() first in their own initialisation and override the touch handlers
// they need (began answers true here, so the pop-up also hears the moved and ended events of a touch).
// The veil's own opacity does not pass on to its children: the panel on it stays unfaded.
//
// The shared pop-in lives here too: every pop-up opens its panels with popIn(), never with a copy.
#pragma once

#include "render/LayerColor.h"

namespace ke {
class ActionInterval;
class Event;
class EventListenerTouchOneByOne;
class Touch;
} // namespace ke

class PopLayer : public ke::LayerColor {
public:
    static PopLayer* create();
    ~PopLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    const char* getTypeName() const override { return "PopLayer"; }

    virtual bool onTouchBegan(ke::Touch* touch, ke::Event* event);
    virtual void onTouchMoved(ke::Touch* touch, ke::Event* event);
    virtual void onTouchEnded(ke::Touch* touch, ke::Event* event);

    // The pop-in: scale to 1.2 in 0.2 s, to 0.9 in 0.1 s, to 1.0 in 0.06 s.
    static ke::ActionInterval* createPopIn();
    // Sets the node's scale to 0 and runs the pop-in on it.
    static void popIn(ke::Node* node);

    static constexpr float POP_IN_DURATION = 0.36f;

    // Every modal layer has a way out, or it is not opened: with `wayOut` missing this logs
    // "<layout>: no <what>; the pop-up is not opened, it would have no way out" and answers false, for the
    // layer's initialisation to fail with.
    static bool hasWayOut(const ke::Node* wayOut, const char* layout, const char* what);

    ke::EventListenerTouchOneByOne* getTouchListener() const { return touchListener; }

private:
    ke::EventListenerTouchOneByOne* touchListener = nullptr; // registered while entered
};
