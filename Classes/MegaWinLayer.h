// The big-win pop-up ("layer/MegaWinLayer.csb"): a headline (the big-win word, or in its mega form the
// mega-win word, each in the player's language: its ribbon is written in it) popping in over a turning,
// pulsing light, coins raining from the top, and a gold number counting up from 0 to the amount in about 3 s
// (amount / 3 coins a second, ending exactly on the amount). The share button, usable once, captures the
// screen to "SlotsMachineScreenCaptrue.png" in the writable directory and hands that file to the host's share
// (no file when the capture failed).
//
// The screen base opens it for 4.5 s (BaseLayer::showWinCongratulations); a machine never opens it itself.
// A capture that finishes after the pop-up has gone still reaches the host's share, and leaves the
// pop-up alone.
#pragma once

#include "PopLayer.h"

#include <memory>
#include <string>

namespace ke {
class Label;
class Ref;
namespace ui {
class Button;
}
} // namespace ke

class MegaWinLayer : public PopLayer {
public:
    static constexpr const char* LAYOUT_FILE = "layer/MegaWinLayer.csb";
    // The headlines' pictures without their language ending ("_chi.png" / "_eng.png").
    static constexpr const char* BIG_WIN_TITLE_STEM = "image/pop/bigwin_word";
    static constexpr const char* MEGA_WIN_TITLE_STEM = "image/pop/megawin_word";
    static constexpr const char* COIN_PARTICLE_FILE = "particle/effect_drop_coin.plist";
    static constexpr const char* COUNT_FONT = "fonts/bmfont_3.fnt";
    static constexpr const char* CAPTURE_FILE = "SlotsMachineScreenCaptrue.png";

    static MegaWinLayer* create(int amount, bool isMegaWin);
    ~MegaWinLayer() override;

    using PopLayer::init;
    virtual bool init(int amount, bool isMegaWin);
    void onExit() override;
    const char* getTypeName() const override { return "MegaWinLayer"; }

    // Acts on touch-event type 2 (ended) only.
    void buttonCallBackShare(ke::Ref* sender, int eventType);
    void saveScreenShot();
    // The capture is done: the share controls hide and the host shares (with the file when it succeeded).
    void screenCaptrueOver(bool succeeded, const std::string& outputFile);
    // Hides the share button and both its captions.
    void hideShareControls();
    // Every frame: counts the shown amount up towards the target.
    void updateAddLabelGift(float dt);

    int targetAmount = 0;
    int step = 0; // coins added per second: target / 3 in integer division
    int shownAmount = 0;
    ke::Label* countLabel = nullptr;
    ke::ui::Button* shareButton = nullptr;
    ke::Node* shareCaptionCh = nullptr;
    ke::Node* shareCaptionEn = nullptr;

private:
    // Set while the pop-up is alive and in its scene; the capture's callback checks it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
