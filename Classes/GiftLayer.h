// The free-coins gift pop-up ("layer/GiftLayer.csb"), opened by the lobby's free-coins button at z 3.
//
// Two ways to coins:
// - the advertisement: up to remainAdTouchTime a day (5 after each new bonus day), each paid 500 by the
//   host bridge when the host reports it watched, after which the button waits 15 s. While the pop-up is
//   open it runs that wait down itself once a second and shows it as a clock on the button; the screen's
//   own 5-second timer is paused meanwhile and resumed when the pop-up leaves. With no advertisement
//   left the button still looks ready, but a tap only plays the failure sound; so does a tap while the
//   request before is still waiting for the host's report (ThirdPartyManager::requestAdvertisement).
// - rating the game: opens the host's rating page; the first time ever it also pays 500 at once.
//
// The pop-up carries the tag 112, by which the host bridge finds it on the running screen to call
// initGiftData() after paying an advertisement. While open it works on copies of the two counters and
// writes them back to the record when it leaves.
#pragma once

#include "PopLayer.h"

#include <cstdint>
#include <string>

namespace ke {
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class BaseLayer;

class GiftLayer : public PopLayer {
public:
    static constexpr int TAG = 112;
    static constexpr const char* LAYOUT = "layer/GiftLayer.csb";
    static constexpr int RATE_REWARD = 500;
    static constexpr float TICK = 1.0f;       // the wait clock's step while open
    static constexpr float CLOSE_TIME = 0.2f; // the shrink before the pop-up goes

    // nullptr (logged) when the layout or its close button is missing.
    static GiftLayer* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onTouchMoved(ke::Touch* touch, ke::Event* event) override;
    void onTouchEnded(ke::Touch* touch, ke::Event* event) override;
    const char* getTypeName() const override { return "GiftLayer"; }

    // Reloads the two counters from the record (a negative wait, which only a damaged save holds, as none)
    // and locks or unlocks the advertisement button.
    void initGiftData();

    void buttonCallBackAD(ke::Ref* sender, int type);
    void buttonCallBackRate(ke::Ref* sender, int type);
    void buttonCallBackClose(ke::Ref* sender, int type);

    // Locked: the clock instead of the caption, the button disabled. Unlocked: the caption of the
    // player's language, the button enabled.
    void setLockAdButton(bool lock);
    // Writes coolDownTime into the clock, "HH:MM:SS".
    void updateLabelRemainTime(float dt);
    // The wait tick, every second while open.
    void updateLabelRemainTimeLogic(float dt);
    void removeGiftLayer();

    // "%02d:%02d:%02d" of a number of seconds (hours, minutes within the hour, seconds within the minute).
    static std::string clockText(int seconds);

    int32_t coolDownTime = 0; // seconds until the advertisement button works again (copy of the record's)
    int32_t adTimesLeft = 0;  // advertisements left today (copy of the record's)
    ke::Node* mainPanel = nullptr;
    ke::Node* layoutRoot = nullptr;
    ke::Node* textButtonFreeEn = nullptr;
    ke::Node* textButtonFreeCh = nullptr;
    ke::ui::Text* labelShowRemainTime = nullptr;
    ke::ui::Text* labelCanTouchAdTime = nullptr;
    ke::ui::Button* buttonAd = nullptr;

private:
    // The screen this pop-up was added to, or nullptr.
    BaseLayer* screen() const;

    bool closing_ = false;  // the close button was pressed: the pop-up is shrinking away
    bool counting_ = false; // entered, with the screen's timer paused: undone when it leaves
};
