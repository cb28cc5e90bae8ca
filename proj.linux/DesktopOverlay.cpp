#include "DesktopOverlay.h"

#include "DesktopHost.h"
#include "GameData.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "ThirdPartyManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>
#include <memory>
#include <string>

namespace DesktopOverlay {

namespace {

// A key without a text gives the fallback, so the overlay still has words to show when the
// localization lacks its keys.
const char* text(const char* key, const char* fallback) {
    const char* t = LocalizationReader::getInstance()->readerFromLocalizationXML(key);
    return t ? t : fallback;
}

// A dark veil over the whole design area that swallows every touch.
ke::LayerColor* makeVeil(const char* name) {
    // With no running scene there is nothing to attach the veil to; callers must check for null.
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    if (!scene) {
        return nullptr;
    }
    ke::LayerColor* veil = ke::LayerColor::create(ke::Color4B(0, 0, 0, 210));
    veil->setName(name);
    auto* listener = ke::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](ke::Touch*, ke::Event*) { return true; };
    ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, veil);
    scene->addChild(veil, kZOrder);
    return veil;
}

ke::ui::Text* caption(const std::string& s, float size) {
    auto* t = ke::ui::Text::create(s, "Arail", size);
    t->setTextColor(ke::Color4B(255, 236, 170, 255));
    t->enableOutline(ke::Color4B(60, 20, 40, 255), 2);
    return t;
}

void showAdvertisement(float seconds) {
    ke::LayerColor* veil = makeVeil("desktop_ad");
    if (!veil) {
        return;
    }
    ke::Size win = ke::Director::getInstance()->getWinSize();
    // The coin is optional: when the picture cannot be loaded, the veil and the label still show.
    if (ke::Sprite* coin = ke::Sprite::create("image/common/coin_big.png")) {
        coin->setPosition(win.width / 2.f, win.height / 2.f + 90.f);
        // Squeezes the width to 0 and back in 0.6 s while the height stays at 1, which looks like
        // a coin spinning.
        coin->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::ScaleTo::create(0.3f, 0.f, 1.f), ke::ScaleTo::create(0.3f, 1.f, 1.f))));
        veil->addChild(coin);
    }
    auto* label = caption(text("host_ad_playing", "Advertisement playing..."), 28.f);
    label->setPosition(ke::Vec2(win.width / 2.f, win.height / 2.f - 40.f));
    veil->addChild(label);
    // The host reports the reward when its own timer ends; the stand-in goes at the same moment.
    veil->runAction(ke::Sequence::create(ke::DelayTime::create(seconds),
                                         ke::CallFuncN::create([](ke::Node* n) { n->removeFromParent(); })));
}

void confirmPurchase(const std::string& productId, std::function<void(bool)> answer) {
    ke::LayerColor* veil = makeVeil("desktop_purchase");
    if (!veil) {
        // A dialog that cannot be shown counts as a cancel: the request still gets its answer, and
        // nothing is bought unseen.
        answer(false);
        return;
    }
    ke::Size win = ke::Director::getInstance()->getWinSize();
    // The dialog is laid out from this point: title 110 above, offer 50 above, product id 10
    // above, buttons 70 below.
    ke::Vec2 centre(win.width / 2.f, win.height / 2.f);
    if (ke::Sprite* panel = ke::Sprite::create("image/common/panel_medium.png")) {
        panel->setPosition(centre);
        veil->addChild(panel);
    }
    auto* title = caption(text("host_iap_title", "Confirm purchase"), 36.f);
    title->setPosition(centre + ke::Vec2(0.f, 110.f));
    veil->addChild(title);
    // What the player is buying: the offer's coins and price, then the store's product id.
    for (int row = IAP_2000K; row <= IAP_10K; ++row) {
        // The row indexes both iap_id_list and iap_panel_list, so the two tables must keep the
        // same order. An id found in no row only leaves out the offer line; the dialog still names
        // the product and can be answered.
        if (productId != iap_id_list[row].productId) {
            continue;
        }
        const char* coinsWord = text("host_iap_coins", "coins");
        // Chinese puts the word straight after the number, other languages get a space: 500 gives
        // "500 coins".
        std::string coins = std::to_string(ThirdPartyManager::coinsForProduct(productId.c_str())) +
                            (LanguageHelper::isChinese() ? "" : " ") + coinsWord;
        char price[32];
        // Two decimals whatever the price, so 1.5 shows as "$1.50".
        std::snprintf(price, sizeof price, "$%.2f", static_cast<double>(iap_panel_list[row].price));
        auto* offer = caption(coins + "  " + price, 30.f);
        offer->setName("label_offer");
        offer->setPosition(centre + ke::Vec2(0.f, 50.f));
        veil->addChild(offer);
    }
    auto* product = caption(productId, 18.f);
    product->setName("label_product");
    product->setPosition(centre + ke::Vec2(0.f, 10.f));
    veil->addChild(product);

    // The answer is given once, by whichever button is pressed first.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    auto addButton = [&](const char* name, const char* colour, const char* key, const char* fallback,
                         float dx, bool confirmed) {
        // The colour picks the pair of pictures: "green" gives button_green_normal.png and
        // button_green_pressed.png.
        std::string base = std::string("image/common/button_") + colour;
        auto* button = ke::ui::Button::create(base + "_normal.png", base + "_pressed.png");
        button->setName(name);
        button->setPosition(centre + ke::Vec2(dx, -70.f));
        auto* label = caption(text(key, fallback), 28.f);
        label->setPosition(
            ke::Vec2(button->getContentSize().width / 2.f, button->getContentSize().height / 2.f));
        button->addChild(label);
        // This listener runs after confirmPurchase has returned, so it captures by value, unlike
        // addButton itself, which is only called from within.
        button->addTouchEventListener(
            [shared, veil, confirmed](ke::Ref*, ke::ui::Widget::TouchEventType type) {
                // Only a completed press counts. An empty function means that one of the buttons
                // has already answered.
                if (type != ke::ui::Widget::TouchEventType::ENDED || !*shared) {
                    return;
                }
                // Moved out and then set to null explicitly, because a moved-from std::function is
                // not guaranteed to be empty and the test above relies on that.
                auto reply = std::move(*shared);
                *shared = nullptr;
                veil->removeFromParent();
                reply(confirmed);
            });
        veil->addChild(button);
    };
    // The last argument is the answer the button sends; the one before it is the sideways offset,
    // which puts confirm on the left and cancel on the right.
    addButton("button_confirm", "green", "host_iap_confirm", "Buy", -120.f, true);
    addButton("button_cancel", "red", "host_iap_cancel", "Cancel", 120.f, false);
}

} // namespace

// Both callbacks look up the running scene when they are called, so this can run before there is
// one.
void install(DesktopHost& host) {
    host.setAdvertisementShown(showAdvertisement);
    host.setPurchaseConfirm(confirmPurchase);
}

} // namespace DesktopOverlay
