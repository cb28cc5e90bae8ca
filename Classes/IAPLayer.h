// The coin store ("layer/IAPLayer.csb"): the six offers of iap_panel_list, one IAPNode (named "offer_0" ...
// "offer_5") on each of the layout's placeholders "line_0" ... "line_5", popping in one after another
// 0.1 s apart, top row first, and a close button. The lobby's buy button adds it to the scene at z 5, the
// title bar's buy-coins button to its screen at z 5.
//
// The store never changes the wallet itself: a purchase completes in the host, and the host bridge
// credits it when the host reports it, whether or not the store is still open.
//
// Under the offers the player sets a daily spending limit (SpendingLimit): one button per choice, the one
// that holds in gold, a raise waiting for tomorrow in green, and a status line with what is left today. An
// offer over what is left is refused before the host is asked: the fail sound and a notice over the
// store ("limit_notice") for NOTICE_TIME seconds.
#pragma once

#include "GameData.h"
#include "PopLayer.h"

#include <cstdint>
#include <string>

namespace ke {
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class IAPLayer : public PopLayer {
public:
    static constexpr const char* LAYOUT = "layer/IAPLayer.csb";
    static constexpr int OFFERS = 6;
    static constexpr float OFFER_STEP = 0.1f; // between one offer's pop-in and the next

    // nullptr (logged) when the layout or its close button is missing; a missing placeholder only leaves
    // its offer out.
    static IAPLayer* create();

    bool init() override;
    const char* getTypeName() const override { return "IAPLayer"; }

    static constexpr float NOTICE_TIME = 3.0f; // the over-the-limit notice, before it fades out
    static constexpr float NOTICE_FADE = 0.3f;
    static constexpr int NOTICE_Z_ORDER = 10;
    static constexpr float LIMIT_REFRESH = 1.0f; // seconds between two looks at the limit
    static constexpr const char* CHIP_NORMAL = "image/iap/limit_chip_normal.png";
    static constexpr const char* CHIP_SELECTED = "image/iap/limit_chip_selected.png";
    static constexpr const char* CHIP_WAITING = "image/iap/limit_chip_waiting.png";

    void buttonCallBackClose(ke::Ref* sender, int type);
    void buttonCallBackLimit(int choice, int type);

    // Shows the limit as it stands today: the buttons' looks and the status line.
    void refreshLimitBar();
    // The notice that the offer of `kind` is over what the day's limit leaves.
    void showLimitNotice(KIND_IAP kind);

    // "$3.01": cents in the store's currency.
    static std::string moneyText(int64_t cents);

private:
    void buildLimitBar(ke::Node* root);

    ke::ui::Button* limitButtons[4] = {};
    ke::ui::Text* limitStatus = nullptr;
    ke::Node* limitNotice = nullptr;
    ke::ui::Text* noticeText = nullptr;
};
