/*
 * Turns one row of the offer table into a card and carries its buy tap to the host. init() finds
 * the card's parts by name and fills them through helpers that accept null, so a missing part is
 * logged and left out while the rest of the card still works. Of the row only the kind is kept, as
 * that is what buying needs. A tap passes two gates in order, a working save and then the player's
 * limit, before the host is asked.
 */
#include "IAPNode.h"

#include "BaseLayer.h"
#include "IAPLayer.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "SpendingLimit.h"
#include "ThirdPartyManager.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

constexpr int kTouchEnded = 2;
constexpr std::size_t kTextBuffer = 40;

// A null parent counts as a missing child, so when the layout fails to load, each lookup in init()
// logs its name and yields null.
ke::Node* findChild(ke::Node* parent, const char* name) {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in the root", IAPNode::LAYOUT, name);
    }
    return node;
}

ke::ui::Text* findText(ke::Node* parent, const char* name) {
    ke::Node* node = findChild(parent, name);
    auto* text = dynamic_cast<ke::ui::Text*>(node);
    // A missing node has been logged by findChild() already; this adds a line only for one of the
    // wrong type.
    if (node && !text) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: node \"%s\" is no text", IAPNode::LAYOUT, name);
    }
    return text;
}

void setShown(ke::Node* node, bool shown) {
    if (node) {
        LanguageHelper::showTwin(node, shown);
    }
}

} // namespace

IAPNode* IAPNode::create(data_iap_panel row) {
    return ke::createRef<IAPNode>(row);
}

int IAPNode::baseThousands(const data_iap_panel& row) {
    return row.coin / 1000;
}

// For 500000 coins at a rate of 3.0 the bonus is 1500000 and the sum 2000000, shown as 2000. The
// cast drops any part of a thousand.
int IAPNode::totalThousands(const data_iap_panel& row) {
    const float coin = static_cast<float>(row.coin);
    return static_cast<int>((coin * row.giveRate + coin) / 1000.0f);
}

// Truncates rather than rounds: 3.0 gives 300, while 0.125 gives 12.
int IAPNode::bonusPercent(const data_iap_panel& row) {
    return static_cast<int>(row.giveRate * 100.0f);
}

// The formats are the offers' own constants, one conversion each of the value's type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

void IAPNode::setTextIntContent(int value, ke::ui::Text* text, const char* format) {
    if (!text) {
        return;
    }
    char buffer[kTextBuffer];
    std::snprintf(buffer, sizeof buffer, format, value);
    text->setString(buffer);
}

void IAPNode::setTextFloatContent(float value, ke::ui::Text* text, const char* format) {
    if (!text) {
        return;
    }
    char buffer[kTextBuffer];
    // A price such as 99.99 has no exact float form; the two decimals of the format round it back
    // to "99.99".
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    text->setString(buffer);
}

#pragma GCC diagnostic pop

bool IAPNode::init(data_iap_panel row) {
    if (!ke::Node::init()) {
        return false;
    }
    kind = row.kind;

    ke::Node* root = ke::CSBLoader::createNodeFromFile(LAYOUT);
    // A missing layout does not fail init(): the offer exists as an empty node, and the store
    // carries on with the others.
    if (root) {
        addChild(root);
    }
    ke::Node* giftEn = findChild(root, "text_gift_en");
    ke::Node* giftCh = findChild(root, "text_gift_ch");
    ke::ui::Text* origin = findText(root, "text_origin");
    ke::Node* strike = findChild(root, "sprite_delete");
    ke::ui::Text* real = findText(root, "text_real");
    ke::ui::Text* cost = findText(root, "text_cost");
    ke::ui::Text* give = findText(root, "text_give");
    ke::Node* buyCh = findChild(root, "text_buy_ch");
    ke::Node* buyEn = findChild(root, "text_buy_en");
    ke::Node* hotEn = findChild(root, "text_hot_en");
    ke::Node* hotCh = findChild(root, "text_hot_ch");
    ke::Node* valueCh = findChild(root, "text_value_ch");
    ke::Node* valueEn = findChild(root, "text_value_en");
    auto* buy = dynamic_cast<ke::ui::Button*>(findChild(root, "button_buy"));

    setTextIntContent(baseThousands(row), origin, "%dk");
    setTextIntContent(totalThousands(row), real, "%dk");
    setTextFloatContent(row.price, cost, "$%.2f");
    setTextIntContent(bonusPercent(row), give, "%d%%");

    // The strike-through spans the base amount and a little more on each side.
    if (strike && origin && strike->getContentSize().width > 0.f) {
        // Must follow the setting of the amount's text, whose width it measures. The margin is
        // added once to the whole width: an amount 80 wide and a strike 50 wide give (80 + 20) /
        // 50 = 2. The bounding box is in the parent's space, so both nodes need the same parent,
        // here the root.
        strike->setScaleX((origin->getBoundingBox().size.width + STRIKE_MARGIN) /
                          strike->getContentSize().width);
        strike->setScaleY(1.0f);
    }

    const bool chinese = LanguageHelper::isChinese();
    LanguageHelper::showLanguagePair(giftCh, giftEn);
    LanguageHelper::showLanguagePair(buyCh, buyEn);
    // Each badge has a node per language and both are set every time: at most one of the two
    // shows, and neither does when the row lacks the flag. Hot and best value are independent, so
    // a card can carry both.
    setShown(hotEn, !chinese && row.isHot);
    setShown(hotCh, chinese && row.isHot);
    setShown(valueEn, !chinese && row.isValue);
    setShown(valueCh, chinese && row.isValue);

    if (buy) {
        buy->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackBuy(sender, static_cast<int>(type));
        });
    }
    return true;
}

void IAPNode::buttonCallBackBuy(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // Nothing is bought that could not be kept.
    ke::Node* screen = getParent();
    // Climbs past the store to the nearest BaseLayer above this offer. The loop ends on a match or
    // on null, which is what makes the static_cast below valid; with no such ancestor, saveWorks()
    // is given null.
    while (screen && !dynamic_cast<BaseLayer*>(screen)) {
        screen = screen->getParent();
    }
    if (!BaseLayer::saveWorks(static_cast<BaseLayer*>(screen), "a purchase")) {
        return;
    }
    if (!SpendingLimit::mayBuy(kind)) { // over the player's own limit: the host is not asked
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        // Looks at the direct parent only; an offer placed anywhere but on the store is still
        // refused, with the sound and no notice.
        if (auto* store = dynamic_cast<IAPLayer*>(getParent())) {
            store->showLimitNotice(kind);
        }
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ThirdPartyManager::inAppPurchase(kind); // the coins come through the coin queue on success
}
