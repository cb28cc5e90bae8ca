// The lobby's carousel: a vertical list of machine buttons ("layer/GameButtonLayer.csb") that the player
// flicks up and down and taps to enter a machine.
//
// The finger never moves the list itself. Each move sets a speed (the move's height times 40, up positive)
// and the list coasts frame by frame, slowing down by 100 units per second every second. Two bounds hold
// it: the first button's top never sinks below y 1025 (the move is clamped, the speed runs on), and the
// last button's lower edge never rises above y 180 (the list stops dead there). A touch stops the coasting
// list. A tap opens a machine only when the list is still at the moment the finger lifts. The list shows
// between the lobby's bottom bar and the title bar (y 180 to 1025): a touch outside that band presses no
// button, so a tap on a bar never opens a machine hidden under it.
//
// The lobby owns the carousel and hands it its touches; the carousel listens to nothing itself.
#pragma once

#include "scene/Scene.h"

#include <vector>

namespace ke {
class Event;
class Touch;
} // namespace ke

class GameButton;

class StartMenuGameButtonLayer : public ke::Layer {
public:
    static StartMenuGameButtonLayer* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    const char* getTypeName() const override { return "StartMenuGameButtonLayer"; }

    // Builds the button of a placeholder of the layout at `position` (design units).
    void initGameButton(const char* name, const ke::Vec2& position);
    // Per-frame motion.
    void updateButtonMove(float dt);

    // Handed over by the lobby.
    bool onTouchBegan(ke::Touch* touch, ke::Event* event);
    void onTouchMoved(ke::Touch* touch, ke::Event* event);
    void onTouchEnded(ke::Touch* touch, ke::Event* event);

    // The row of game_button_list a placeholder's name stands for (any unknown name: the continue button).
    static int rowOfPlaceholder(const char* name);

    static constexpr float TOP_BOUND = 1025.f;   // lowest y of the first button's top
    static constexpr float BOTTOM_BOUND = 180.f; // highest y of the last button's lower edge
    static constexpr float MOVE_RESISTANCE = 100.f;
    static constexpr float SPEED_PER_MOVE = 40.f;
    static constexpr float DRAG_SCALE = 0.9f;

    float moveSpeed = 0.f;
    float moveResistance = MOVE_RESISTANCE;
    std::vector<GameButton*> gameButtons; // top to bottom; children of this layer
};
