#include "SpinStick.h"

#include "SoundManager.h"

SpinStick* SpinStick::create() {
    return ke::createRef<SpinStick>();
}

bool SpinStick::init() {
    if (!ke::Sprite::init()) {
        return false;
    }
    setTexture(UP_IMAGE); // a missing picture is logged and leaves an empty lever that still works
    isPressed = false;
    return true;
}

void SpinStick::press() {
    if (isPressed) {
        return;
    }
    SoundManager::playEffect(EFFECT_STICK_777, false);
    setTexture(DOWN_IMAGE);
    isPressed = true;
}

bool SpinStick::idle() {
    if (!isPressed) {
        return false;
    }
    setTexture(UP_IMAGE);
    isPressed = false;
    return true;
}
