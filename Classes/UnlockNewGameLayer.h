// The unlock pop-up ("layer/UnlockNewGameLayer.csb"): the newly opened machine's button with a padlock
// that shakes for 1.2 s and springs open, over a turning starburst and bursts of stars. Go leaves for the
// lobby, continue closes the pop-up and play goes on. It unlocks nothing itself: a machine is open once
// the level has reached its unlock level.
#pragma once

#include "GameData.h"
#include "PopLayer.h"

namespace ke {
class Ref;
}

class UnlockNewGameLayer : public PopLayer {
public:
    // nullptr (logged) for no machine, or when the layout has neither its go nor its continue button.
    static UnlockNewGameLayer* create(KIND_GAME game);

    using PopLayer::init;
    virtual bool init(KIND_GAME game);
    const char* getTypeName() const override { return "UnlockNewGameLayer"; }

    void showUnlock(ke::Node* lock);
    void showLevelUpParticleEffect();
    void buttonCallBackGoto(ke::Ref* sender, int type);
    void buttonCallBackContinue(ke::Ref* sender, int type);

    static constexpr int LAYOUT_Z_ORDER = 2;
    static constexpr int EFFECT_Z_ORDER = 1;
};
