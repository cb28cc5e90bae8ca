// One offer of the coin store ("anim/IAPNode.csb"), built from a row of iap_panel_list: the base amount
// struck through ("500k"), the total with the bonus ("2000k"), the price ("$99.99"), the bonus as a
// percentage ("300%"), the hot and best-value badges where the row has them, and the buy button.
//
// Buying hands the product to the host store (ThirdPartyManager::inAppPurchase) and nothing else: the
// wallet changes only when the host reports the purchase completed, through the host bridge's coin
// queue, which credits it once per report.
#pragma once

#include "GameData.h"
#include "scene/Node.h"

namespace ke {
namespace ui {
class Text;
}
} // namespace ke

class IAPNode : public ke::Node {
public:
    static constexpr const char* LAYOUT = "anim/IAPNode.csb";
    static constexpr float STRIKE_MARGIN = 20.f; // the strike-through reaches this far past the amount

    static IAPNode* create(data_iap_panel row);

    using ke::Node::init;
    virtual bool init(data_iap_panel row);
    const char* getTypeName() const override { return "IAPNode"; }

    void buttonCallBackBuy(ke::Ref* sender, int type);

    // Formats `value` with `format` (at most 39 characters) and sets it as the text's string; nothing
    // when `text` is nullptr.
    // The format is the caller's constant ("%dk", "$%.2f"), never text from outside.
    static void setTextIntContent(int value, ke::ui::Text* text, const char* format);
    static void setTextFloatContent(float value, ke::ui::Text* text, const char* format);

    // The numbers an offer shows, as the store computes them (single precision, truncated).
    static int baseThousands(const data_iap_panel& row);  // coin / 1000
    static int totalThousands(const data_iap_panel& row); // (coin * giveRate + coin) / 1000
    static int bonusPercent(const data_iap_panel& row);   // giveRate * 100

    KIND_IAP kind = IAP_2000K;
};
