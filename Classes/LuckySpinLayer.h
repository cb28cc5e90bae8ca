// The lucky wheel ("layer/LuckySpinLayer.csb"): a disc of eight sectors, each labelled with the coins it
// pays at the current bet, under a pointer at the top, ringed by chasing lamps and blinking points.
//
// The player sets a bet of 100 to 1000 in steps of 100 (the bet buttons work during a spin too; a spin
// keeps the prize it worked out at its start) and presses the hub. The bet is taken and saved at once and
// fed as experience; the target sector is drawn (LuckySpinRules); the disc turns clockwise, evenly
// decelerating from 1000 degrees a second, through five whole turns plus the angle that brings the
// target's aiming point, give or take up to 19 degrees, under the pointer, while the stage lights swing
// and the rolling sound loops. When it comes to rest the prize is paid and saved, the sector's highlight
// blinks, x5 and x10 open the big-win pop-up (x10 also posts the news) and wins above x1 play the
// lucky-win sound. Leaving in mid-spin forfeits that spin's prize and nothing else.
//
// The spin flag stays set one frame after the stop, so a press in that frame is refused with the
// tap-fail sound. The screen logs every stake and every prize paid (with the wallet after it).
#pragma once

#include "BaseLayer.h"
#include "base/Geometry.h"

#include <vector>

namespace ke {
class Label;
class Ref;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class EffectLightLayer;

class LuckySpinLayer : public BaseLayer {
public:
    static constexpr const char* LAYOUT_FILE = "layer/LuckySpinLayer.csb";
    static constexpr const char* GIFT_FONT = "Arail";
    static constexpr float GIFT_FONT_SIZE = 50.f;
    static constexpr int SPIN_Z_ORDER = 3;
    static constexpr int LAYOUT_Z_ORDER = 2;
    static constexpr int CHASE_LAMPS = 9;
    static constexpr int LIGHT_POINTS = 10;
    static constexpr float BINGO_BLINK_TIME = 2.0f;
    static constexpr int BINGO_BLINKS = 6;
    static constexpr float DAILY_BONUS_TICK = 1.0f;

    static LuckySpinLayer* create();
    ~LuckySpinLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onTouchMoved(ke::Touch* touch, ke::Event* event) override;
    void onTouchEnded(ke::Touch* touch, ke::Event* event) override;
    const char* getTypeName() const override { return "LuckySpinLayer"; }
    bool isPlayRunning() const override { return isSpinning; }

    // Touch-event handlers of "button_spin", "button_plus" and "button_minus"; they act on 2 (ended) only.
    void buttonCallBackStart(ke::Ref* sender, int eventType);
    void buttonCallBackPlus(ke::Ref* sender, int eventType);
    void buttonCallBackMinus(ke::Ref* sender, int eventType);

    // Every frame: turns the disc; the frame that brings it to rest pays and celebrates.
    void updateSpinRound(float dt);
    // Every 0.5 s: the chase lamps step on by one, the even and odd points swap.
    void updateLightLogic(float dt);
    // Every second: the lobby's timed-bonus countdown.
    void updateDailyBonusLogic(float dt);

    void updateLabelBet();
    void updateLabelGift();
    // The clockwise turn that brings a world point straight above the wheel centre.
    float getAngleFromStdPointToStdLine(const ke::Vec2& point) const;
    // The end of a highlight's blinking: hides it.
    void bingoShowOver(ke::Node* node);

    EffectLightLayer* effectLightLayer = nullptr;
    unsigned int rollEffectId = 0;
    int bingoIndex = 0;
    int moneyBet = 0;
    ke::ui::Text* labelBet = nullptr;
    ke::ui::Button* buttonSpin = nullptr;
    ke::Node* spinNode = nullptr;
    ke::Node* rootNode = nullptr;
    bool isSpinning = false;
    int winMoney = 0;
    float spinSpeed = 0.f;
    float spinAcceleration = 0.f;
    ke::Vec2 wheelCentre;
    ke::Node* spinBlock = nullptr;
    float remainSpinAngle = 0.f;
    std::vector<ke::Node*> spinLights;
    std::vector<ke::Node*> spinLightPoints;
    std::vector<ke::Node*> stdPoints;
    std::vector<ke::Label*> giftLabels;
    std::vector<ke::Node*> bingoNodes;

private:
    // The lookups of the layout, each missing node logged once with the layout and its name.
    ke::Node* findNode(ke::Node* parent, const char* name) const;
    void buildSectors();
    void buildTitle();
    // The spin has come to rest: pay, celebrate, make the hub pressable again.
    void spinOver();
};
