// One machine's button in the lobby carousel (StartMenuGameButtonLayer): its idle and pressed images in the
// interface language, hanging below the button's position (anchor at the top centre); a padlock with an
// unrolling "unlocks at level N" banner while the player's level is below the machine's unlock level; a
// blinking "new" sign on an open machine that was never opened from the lobby; the press and release
// looks, the little shake after a release; and the switch to the machine's screen.
//
// The lock is decided once, when the button is built: a level gained elsewhere shows in the next lobby.
// The "new" sign follows the machine's opened-once flag in the user-preference store (the row's key); the
// line slot and the continue button never show it.
#pragma once

#include "GameData.h"
#include "scene/Node.h"

namespace ke {
class Sprite;
class Touch;
} // namespace ke

class GameButton : public ke::Node {
public:
    static GameButton* create();

    bool init() override;
    const char* getTypeName() const override { return "GameButton"; }

    // The button's node name, from its row's kind: "game_button_line" and so on, "game_button_end" for the
    // continue button. Scripts and tests find a machine's button by it.
    static const char* nodeNameOf(KIND_GAME kind);

    // Builds the button for one row of game_button_list (and names it). A missing image is logged and leaves
    // that look empty; the button still works.
    bool initButtonByName(const data_game_button& row);

    // Shows the pressed image.
    void press();
    // Shows the idle image again. True when the button was pressed and its machine is open (the button
    // sound plays); a pressed locked button plays the failure sound, unrolls its banner and answers false.
    bool release();
    // Whether the touch lies on the idle image.
    bool isTouchButton(ke::Touch* touch) const;
    // The idle image's height: the button hangs this far below its position.
    float getButtonHeight() const;
    // Opens the machine in a new scene and marks it opened. The continue button opens nothing.
    void changeToGame();
    // Both images hop up 5 and back, starting from rest (a shake under way is ended first).
    void shakeButton();
    void stopShakeButton();
    // Unrolls the banner for about 3 s; nothing while it is already showing or on an open machine.
    void showLockButton();
    void showLockOver();

    // The record's level is below the machine's unlock level.
    bool isLocked() const;

    // Where the lock and the new sign sit: relative to the image's left edge, below its top.
    static constexpr float BADGE_FROM_LEFT = 60.f;
    static constexpr float BADGE_BELOW_TOP = 50.f;
    static constexpr float SIGN_BLINK_TIME = 0.5f;
    static constexpr float BANNER_ROLL_TIME = 0.5f;
    static constexpr float BANNER_HOLD_TIME = 2.0f;
    static constexpr float SHAKE_HEIGHT = 5.f;

    const char* key = nullptr; // the row's key, not owned
    bool isShowingLock = false;
    int32_t unlockLevel = 0;
    ke::Sprite* spriteUnlockBg = nullptr; // only on a button built locked
    KIND_GAME kind = GAME_END;
    bool isPressed = false;
    ke::Sprite* spriteIdle = nullptr;
    ke::Sprite* spritePressed = nullptr;
    ke::Sprite* spriteNew = nullptr;  // the blinking new sign, when shown
    ke::Sprite* spriteLock = nullptr; // the padlock, on a button built locked
};
