// The daily bonus pop-up ("layer/DailyBonusLayer.csb"): a calendar of seven days, each box with its
// amount of daily_bonus_list. The days of the current run already reached carry the accepted stamp;
// today's stamp waits hidden until the player presses the get button, which slams it down, pays today's
// amount (saved at once, shown on the title bar) and closes the pop-up 0.8 s later. Until then today's box
// gently pulses.
//
// The lobby opens it when TimerTools::checkDailyBonus() says today's bonus is due. There is no close
// button and touches beside the button do nothing: the only way out is collecting. The bonus is paid
// once however often the button is pressed, and never when the record says today's bonus was already
// collected (the pop-up then only stamps and closes).
#pragma once

#include "PopLayer.h"

namespace ke {
class Sprite;
namespace ui {
class Button;
}
} // namespace ke

class DailyBonusLayer : public PopLayer {
public:
    static constexpr const char* LAYOUT = "layer/DailyBonusLayer.csb";
    static constexpr const char* AMOUNT_FONT = "fonts/bmfont_3.fnt";
    static constexpr const char* STAMP_STEM = "image/dailybonus/sign_accepted"; // + "_chi.png" / "_eng.png"
    static constexpr float AMOUNT_SCALE = 0.72f; // the gold numbers fit their boxes
    static constexpr int DAYS = 7;
    static constexpr float OPEN_DELAY = 0.3f;   // the panel pops in after this wait
    static constexpr float STAMP_SCALE = 5.0f;  // the stamp starts this big ...
    static constexpr float STAMP_TIME = 0.25f;  // ... and lands in this time
    static constexpr float CLOSE_DELAY = 0.8f;  // from the payment to the closing
    static constexpr float TODAY_PULSE = 1.06f; // today's box beckons, growing to this and back each second

    // nullptr (logged) when the layout or its get button is missing: a pop-up with no way out is never
    // opened.
    static DailyBonusLayer* create();

    bool init() override;
    const char* getTypeName() const override { return "DailyBonusLayer"; }

    // The get button: on a touch that ends on it, stamps today's box and starts the payment.
    void buttonCallBackGet(ke::Ref* sender, int type);
    // Pays today's amount (once) and plays the stamp sound.
    void showGetOver();
    void closeDailyBonus();

    // The record's day index as the calendar shows it: 0 ... 6 (a stored value outside is read as 0).
    static int todayIndex();

    ke::Sprite* spriteAccepted = nullptr; // today's stamp: the last one made while building
    ke::ui::Button* buttonGet = nullptr;

private:
    ke::Node* todayBox_ = nullptr; // today's day box while its bonus waits
    bool collecting_ = false;      // the button has been pressed: later presses do nothing
    bool paid_ = false;
};
