// The coin store ("layer/IAPLayer.csb"): the six offers of iap_panel_list, one IAPNode (named "offer_0" ...
// "offer_5") on each of the layout's placeholders "line_0" ... "line_5", popping in one after another
// 0.1 s apart, top row first, and a close button. The lobby's buy button adds it to the scene at z 5, the
// title bar's buy-coins button to its screen at z 5.
//
// The store never changes the wallet itself: a purchase completes in the host, and the host bridge
// credits it when the host reports it, whether or not the store is still open.
#pragma once

#include "PopLayer.h"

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

    void buttonCallBackClose(ke::Ref* sender, int type);
};
