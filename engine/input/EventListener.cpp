/*
 * Builds listeners through factories that autorelease them, so the caller gets a pointer it does
 * not own.
 */
#include "input/EventListener.h"

namespace ke {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

} // namespace ke
