// The 777 slot's lever beside the reels: a sprite that is up ("image/line/777_stick_up.png") until it is
// pressed, down ("image/line/777_stick_down.png") until it is released. Pressing plays the lever's clunk
// once however often it is pressed; releasing says whether it had been down, which is what starts a spin.
#pragma once

#include "render/Sprite.h"

class SpinStick : public ke::Sprite {
public:
    static constexpr const char* UP_IMAGE = "image/line/777_stick_up.png";
    static constexpr const char* DOWN_IMAGE = "image/line/777_stick_down.png";

    static SpinStick* create();
    bool init() override;
    const char* getTypeName() const override { return "SpinStick"; }

    // Up: the clunk (EFFECT_STICK_777), the down image, pressed. Already down: nothing.
    void press();
    // Down: the up image, not pressed, true. Already up: false.
    bool idle();

    bool isPressed = false;
};
