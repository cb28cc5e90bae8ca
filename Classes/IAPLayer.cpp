/*
 * Builds the coin store from a layout: a close button first, then one IAPNode for each row of
 * iap_panel_list that has a placeholder. The layout supplies only the positions, as the offers
 * become children of this layer and not of the layout's root.
 */
#include "IAPLayer.h"

#include "GameData.h"
#include "IAPNode.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "ui/Button.h"

#include <cstdio>

namespace {

// The touch type as an int; buttonCallBackClose ignores every other value, so a tap closes the
// store once, at its end.
constexpr int kTouchEnded = 2;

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

    // The cast gives null both for a missing node and for one that is no button. Checking before
    // the loop means no offers are built for a store that will not open.
    auto* close = dynamic_cast<ke::ui::Button*>(root->getChildByName("button_close"));
    if (!close) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "%s: no button \"button_close\" in the root; the store is not opened", LAYOUT);
        return false; // no way out
    }
    close->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        buttonCallBackClose(sender, static_cast<int>(type));
    });

    for (int i = 0; i < OFFERS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "line_%d", i);
        ke::Node* line = root->getChildByName(name);
        if (!line) {
            ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in the root; its offer is left out",
                      LAYOUT, name);
            // The index still moves on, so later offers keep their own row, placeholder and delay.
            continue;
        }
        IAPNode* offer = IAPNode::create(iap_panel_list[i]);
        if (!offer) {
            continue;
        }
        std::snprintf(name, sizeof name, "offer_%d", i); // scripts and tests find an offer by it
        offer->setName(name);
        // Copied from a child of root to a child of this layer, so it fits only while both share
        // the same origin and scale.
        offer->setPosition(line->getPosition());
        addChild(offer);
        offer->setScale(0.f);
        // Scale 0 hides the offer during its delay: offer 0 starts at once, offer 5 after 5 * 0.1
        // = 0.5 s.
        offer->runAction(ke::Sequence::create(ke::DelayTime::create(OFFER_STEP * static_cast<float>(i)),
                                              PopLayer::createPopIn()));
    }
    return true;
}

void IAPLayer::buttonCallBackClose(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    ke::log("close iap layer");
    SoundManager::playEffect(EFFECT_BUTTON, false);
    removeFromParent();
}
