/*
 * Builds the store from its layout and keeps the limit bar in step with SpendingLimit. init()
 * settles the close button first, then places the offers and hands the layout root to
 * buildLimitBar(), which looks the bar's widgets up once and keeps raw pointers that stay null
 * where a widget is missing. refreshLimitBar() asks SpendingLimit afresh on each run, whether from
 * the timer, a choice button or a refused offer, so no copy of the limit is held here. A refused
 * offer reaches showLimitNotice() through its own parent pointer, which is why the offers hang
 * directly on this layer.
 */
#include "IAPLayer.h"

#include "GameData.h"
#include "IAPNode.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "SpendingLimit.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

// The callbacks take the event type as a plain int and act on this value alone, so the other
// phases of the same tap do not repeat the action.
constexpr int kTouchEnded = 2;
const ke::Color4B kCaptionOnGold(96, 40, 0, 255);

} // namespace

IAPLayer* IAPLayer::create() {
    return ke::createRef<IAPLayer>();
}

bool IAPLayer::init() {
    if (!PopLayer::init()) {
        return false;
    }
    ke::Node* root = ke::CSBLoader::createNodeFromFile(LAYOUT);
    if (!root) {
        return false; // the loader has said why
    }
    addChild(root);
    LanguageHelper::showLanguageChildren(root); // the headline

    // The cast gives null for a missing node and for one that is no button alike; either way the
    // store is not built, since the listener below uses the pointer unchecked.
    auto* close = dynamic_cast<ke::ui::Button*>(root->getChildByName("button_close"));
    if (!PopLayer::hasWayOut(close, LAYOUT, "button \"button_close\" in the root")) {
        return false;
    }
    close->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        buttonCallBackClose(sender, static_cast<int>(type));
    });

    // The index ties three things together: the row of iap_panel_list, the placeholder and the
    // delay. A skipped offer therefore leaves its place and its beat empty instead of moving the
    // later ones up.
    for (int i = 0; i < OFFERS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "line_%d", i);
        ke::Node* line = root->getChildByName(name);
        if (!line) {
            ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in the root; its offer is left out",
                      LAYOUT, name);
            continue;
        }
        IAPNode* offer = IAPNode::create(iap_panel_list[i]);
        if (!offer) {
            continue;
        }
        std::snprintf(name, sizeof name, "offer_%d", i); // scripts and tests find an offer by it
        offer->setName(name);
        // The placeholder's position is in the root's space but is used in the layer's; the two
        // agree while the root sits unscaled at the layer's origin.
        offer->setPosition(line->getPosition());
        addChild(offer);
        // Scale 0 keeps the offer unseen until its delay is over: offer 0 starts at once, offer 3
        // after 0.1 * 3 = 0.3 s.
        offer->setScale(0.f);
        offer->runAction(ke::Sequence::create(ke::DelayTime::create(OFFER_STEP * static_cast<float>(i)),
                                              PopLayer::createPopIn()));
    }
    buildLimitBar(root);
    return true;
}

// The bar's nodes, each logged once when missing; the store opens without the part that is missing (the
// limit still holds: it is checked when an offer is bought).
void IAPLayer::buildLimitBar(ke::Node* root) {
    ke::Node* bar = root->getChildByName("limit_bar");
    if (!bar) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "%s: no node \"limit_bar\" in the root; the limit is not shown", LAYOUT);
    } else {
        if (auto* title = dynamic_cast<ke::ui::Text*>(bar->getChildByName("text_limit_title"))) {
            title->setString(LanguageHelper::text("limit_title"));
        }
        // May stay null; refreshLimitBar() then still updates the buttons and leaves the status
        // out.
        limitStatus = dynamic_cast<ke::ui::Text*>(bar->getChildByName("text_limit_status"));
        for (int i = 0; i < 4; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "button_limit_%d", i);
            limitButtons[i] = dynamic_cast<ke::ui::Button*>(bar->getChildByName(name));
            if (!limitButtons[i]) {
                ke::logAt(ke::LogLevel::Warning, "game", "%s: no button \"limit_bar/%s\"", LAYOUT, name);
                continue;
            }
            // Copied into the listener by value, so each button keeps its own choice after the
            // loop has moved on.
            const int choice = SpendingLimit::CHOICES[i];
            if (auto* caption = dynamic_cast<ke::ui::Text*>(limitButtons[i]->getChildByName("text"))) {
                // Choices are whole currency units and moneyText() takes cents: a choice of 20
                // becomes 2000 and reads "$20". Widening to 64 bits before multiplying keeps a
                // large choice from overflowing an int.
                caption->setString(choice == SpendingLimit::NONE ? LanguageHelper::text("limit_none")
                                                                 : moneyText(int64_t{choice} * 100));
            }
            limitButtons[i]->addTouchEventListener(
                [this, choice](ke::Ref*, ke::ui::Widget::TouchEventType type) {
                    buttonCallBackLimit(choice, static_cast<int>(type));
                });
        }
    }
    limitNotice = root->getChildByName("limit_notice");
    if (limitNotice) { // over the offers, which sit on the store itself
        // Leaving the root drops the root's reference, which could destroy the notice; this extra
        // one holds it until addChild() has taken its own. The release has to come last.
        limitNotice->retain();
        limitNotice->removeFromParent();
        addChild(limitNotice, NOTICE_Z_ORDER);
        limitNotice->release();
    }
    noticeText =
        limitNotice ? dynamic_cast<ke::ui::Text*>(limitNotice->getChildByName("text_notice")) : nullptr;
    if (!noticeText) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "%s: no text \"limit_notice/text_notice\"; an offer over the limit is refused with the "
                  "sound only",
                  LAYOUT);
    }
    // Fills the bar at once, so that it does not show the layout's own looks until the timer first
    // fires.
    refreshLimitBar();
    // Purchases the host confirms while the store is open, and midnight, show within a second.
    schedule([this](float) { refreshLimitBar(); }, LIMIT_REFRESH, "limit_bar");
}

// Works in whole cents, so nothing is rounded: 301 splits into 3 and 1, and the padding to two
// digits gives "$3.01"; 2000 gives "$20.00", cut to "$20"; 50 gives "$0.50".
std::string IAPLayer::moneyText(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "$%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    std::string out = text;
    if (out.size() > 3 && out.compare(out.size() - 3, 3, ".00") == 0) {
        out.erase(out.size() - 3); // whole amounts read "$20"
    }
    return out;
}

void IAPLayer::refreshLimitBar() {
    // One snapshot serves the buttons and the status line, so both describe the same moment.
    const SpendingLimit::State state = SpendingLimit::current();
    for (int i = 0; i < 4; ++i) {
        if (!limitButtons[i]) {
            continue;
        }
        const int choice = SpendingLimit::CHOICES[i];
        const bool holds = choice == state.limit;
        // The limit in force is tested first, so a choice that is both in force and pending gets
        // the selected look.
        limitButtons[i]->loadTextureNormal(holds                     ? CHIP_SELECTED
                                           : choice == state.pending ? CHIP_WAITING
                                                                     : CHIP_NORMAL);
        if (auto* caption = dynamic_cast<ke::ui::Text*>(limitButtons[i]->getChildByName("text"))) {
            caption->setTextColor(holds ? kCaptionOnGold : ke::Color4B::WHITE);
        }
    }
    if (!limitStatus) {
        return;
    }
    std::string status = state.limit == SpendingLimit::NONE
                             ? LanguageHelper::text("limit_status_none")
                             : LanguageHelper::fillIn(LanguageHelper::text("limit_status_left"),
                                                      {{"left", moneyText(SpendingLimit::leftCents(state))},
                                                       {"limit", moneyText(int64_t{state.limit} * 100)}});
    // NONE is itself a possible pending value, the limit being lifted, so "nothing is waiting"
    // needs its own marker; testing against NONE here would hide that case.
    if (state.pending != SpendingLimit::NO_PENDING) {
        const std::string next = state.pending == SpendingLimit::NONE
                                     ? LanguageHelper::text("limit_no_limit")
                                     : moneyText(int64_t{state.pending} * 100);
        status +=
            " · " + LanguageHelper::fillIn(LanguageHelper::text("limit_status_waiting"), {{"next", next}});
    }
    limitStatus->setString(status);
}

void IAPLayer::buttonCallBackLimit(int choice, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    SpendingLimit::setLimit(choice);
    // The looks come from the stored state, not from the button tapped, because a raise only waits
    // at first and must not appear as the limit in force.
    refreshLimitBar();
}

void IAPLayer::showLimitNotice(KIND_IAP kind) {
    refreshLimitBar(); // a new day may have begun since the store opened
    // Both are needed to show anything; the buying offer has played the fail sound before calling,
    // so the refusal is still heard.
    if (!limitNotice || !noticeText) {
        return;
    }
    const SpendingLimit::State state = SpendingLimit::current();
    noticeText->setString(LanguageHelper::fillIn(LanguageHelper::text("limit_refused"),
                                                 {{"price", moneyText(SpendingLimit::priceCents(kind))},
                                                  {"left", moneyText(SpendingLimit::leftCents(state))}}));
    // A second refusal may come while the first notice is up or fading. Without stopping the old
    // sequence, its fade and hide would cut the new notice short; the visibility and opacity are
    // reset because a finished run leaves the notice hidden and faded out.
    limitNotice->stopAllActions();
    limitNotice->setVisible(true);
    limitNotice->setOpacity(255);
    limitNotice->runAction(ke::Sequence::create(ke::DelayTime::create(NOTICE_TIME),
                                                ke::FadeOut::create(NOTICE_FADE), ke::Hide::create()));
}

void IAPLayer::buttonCallBackClose(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    ke::log("close iap layer");
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // Kept last: the parent may hold the final reference, so this layer can be gone once the call
    // returns.
    removeFromParent();
}
