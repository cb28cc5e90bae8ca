// The level-up pop-up ("layer/LevelUpLayer.csb"): a gift box that wobbles until the player touches the
// screen; then the lid flies off, the reward rises out of the box, is paid into the wallet and shown on
// the title bar, and a second later the pop-up closes. If the player's level is now exactly a machine's
// unlock level, the unlock pop-up takes its place.
//
// The reward exists only here until it is paid: the level itself was saved before the pop-up opened. A
// pop-up that goes before its reward was paid (the screen left, the game ended by the back key, a closed
// window or a signal) pays it as it goes.
#pragma once

#include "PopLayer.h"

namespace ke {
class Label;
}

class LevelUpLayer : public PopLayer {
public:
    static LevelUpLayer* create(int reward);

    using PopLayer::init;
    virtual bool init(int reward);
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onExit() override;
    const char* getTypeName() const override { return "LevelUpLayer"; }

    void labelShow();
    // Pays the reward and shows it on the title bar; closes one second later.
    void showOver();
    // Opens the unlock pop-up when the level is a machine's unlock level, and closes this one.
    void leaveLevelUpLayer();

    int32_t rewardMoney = 0;
    bool isCollected = false;
    bool isPaid = false;
    ke::Label* labelReward = nullptr;
    ke::Node* boxUp = nullptr;
    ke::Node* boxLight = nullptr;

private:
    ke::Node* textTap = nullptr; // the hint under the box in the player's language, until it is opened
};
