#include "DesktopOverlay.h"

#include "DesktopHost.h"
#include "GameData.h"
#include "IAPNode.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "render/LayerColor.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DesktopOverlay {

namespace {

// The stand-ins' look: the game's pictures, its gold number font, and the store's captions (the
// system font with a dark plum outline).
const char* const kGoldFont = "fonts/bmfont_3.fnt";
const ke::Color4B kCaptionColour(255, 236, 170, 255);
const ke::Color4B kOutlineColour(50, 10, 60, 255);

// A key the localization file lacks shows the English fallback, so a panel is never left without
// its words.
const char* text(const char* key, const char* fallback) {
    const char* t = LocalizationReader::getInstance()->readerFromLocalizationXML(key);
    return t ? t : fallback;
}

// A text of the localization file with its "{name}" fields filled in.
std::string fill(std::string s, const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [name, value] : fields) {
        const std::string field = "{" + name + "}";
        // The search goes on behind the inserted value, so a value that contains its own field
        // cannot loop for ever. Fields are filled in list order: "Reward in {seconds} s" with
        // seconds = 2 becomes "Reward in 2 s".
        for (std::size_t at = s.find(field); at != std::string::npos; at = s.find(field, at + value.size())) {
            s.replace(at, field.size(), value);
        }
    }
    return s;
}

ke::ui::Text* caption(const std::string& s, float size) {
    auto* t = ke::ui::Text::create(s, "Arail", size);
    t->setTextColor(kCaptionColour);
    t->enableOutline(kOutlineColour, 2);
    return t;
}

// Returns nullptr when the picture cannot be loaded, after a warning; the panel is then built
// without it. Callers that go on to scale or animate the sprite must test the result first.
ke::Sprite* picture(ke::Node* parent, const std::string& path, const ke::Vec2& at, const char* name = "") {
    ke::Sprite* s = ke::Sprite::create(path);
    if (!s) {
        ke::logAt(ke::LogLevel::Warning, "main", "DesktopOverlay: no picture %s", path.c_str());
        return nullptr;
    }
    s->setName(name);
    s->setPosition(at);
    parent->addChild(s);
    return s;
}

// A layer over the whole design area, above everything in the running scene, that swallows every touch;
// `veil` is its colour (opaque for the advertisement, which fills the window itself).
ke::LayerColor* makeCover(const char* name, const ke::Color4B& veil) {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    // Without a running scene there is nothing to cover. Both callers handle the nullptr: the
    // advertisement is not shown, the purchase is declined.
    if (!scene) {
        return nullptr;
    }
    ke::LayerColor* cover = ke::LayerColor::create(veil);
    cover->setName(name);
    auto* listener = ke::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims the touch, and together with swallowing this keeps it from the game
    // underneath.
    listener->onTouchBegan = [](ke::Touch*, ke::Event*) { return true; };
    ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              cover);
    scene->addChild(cover, kZOrder);
    return cover;
}

// The ribbon across the top of a panel with its title on it.
void titleRibbon(ke::Node* parent, const ke::Vec2& at, const std::string& title) {
    // The label is added to the panel and not to the ribbon, so the title still shows when the
    // ribbon's picture is missing.
    picture(parent, "image/common/title_ribbon.png", at);
    auto* label = caption(title, 34.f);
    label->setName("label_title");
    label->setPosition(at + ke::Vec2(0.f, 6.f));
    parent->addChild(label);
}

std::string countdownText(int seconds) {
    return fill(text("host_ad_countdown", "Reward in {seconds} s"), {{"seconds", std::to_string(seconds)}});
}

// The advertisement: a full-window panel on the game's background with a spinning coin under light rays,
// what the advertisement pays, a bar that fills and a countdown to the reward. The host pays when its own
// timer ends; the panel closes at the same moment.
void showAdvertisement(float seconds) {
    ke::LayerColor* ad = makeCover("desktop_ad", ke::Color4B(0, 0, 0, 255));
    if (!ad) {
        return;
    }
    const ke::Size win = ke::Director::getInstance()->getWinSize();
    const ke::Vec2 centre(win.width / 2.f, win.height / 2.f);
    if (ke::Sprite* bg = picture(ad, "image/common/bg_purple.png", centre, "ad_background")) {
        const ke::Size size = bg->getContentSize();
        if (size.width > 0.f && size.height > 0.f) {
            // The larger ratio fills the window in both directions and lets the rest run over the
            // edge. A 500 x 400 picture in a 1000 x 600 window has ratios 2 and 1.5; scaled by 2
            // it becomes 1000 x 800.
            bg->setScale(std::max(win.width / size.width, win.height / size.height));
        }
    }
    picture(ad, "image/common/panel_large.png", centre, "ad_panel");
    titleRibbon(ad, centre + ke::Vec2(0.f, 330.f), text("host_ad_title", "Advertisement"));
    picture(ad, "image/gift/icon_video.png", centre + ke::Vec2(0.f, 210.f));
    if (ke::Sprite* rays = picture(ad, "image/common/light_rays.png", centre + ke::Vec2(0.f, 20.f))) {
        rays->setScale(0.6f);
        rays->runAction(ke::RepeatForever::create(ke::RotateBy::create(6.f, 360.f)));
    }
    if (ke::Sprite* coin = picture(ad, "image/common/coin_big.png", centre + ke::Vec2(0.f, 20.f))) {
        // Only the width shrinks to nothing and grows back, which makes the flat picture look like
        // a coin turning, once every 0.6 s.
        coin->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::ScaleTo::create(0.3f, 0.f, 1.f), ke::ScaleTo::create(0.3f, 1.f, 1.f))));
    }
    auto* reward = caption(text("host_ad_playing", "Watch it to the end for 500 coins"), 28.f);
    reward->setName("label_reward");
    reward->setPosition(centre + ke::Vec2(0.f, -140.f));
    ad->addChild(reward);

    picture(ad, "image/common/bar_frame.png", centre + ke::Vec2(0.f, -210.f));
    if (ke::Sprite* fill = picture(ad, "image/common/bar_fill_gold.png", centre + ke::Vec2(-205.f, -210.f))) {
        // Anchored at its left edge, the bar grows to the right from a fixed start; with the
        // default anchor it would spread from its middle.
        fill->setAnchorPoint(ke::Vec2(0.f, 0.5f));
        fill->setScaleX(0.f);
        fill->runAction(ke::ScaleTo::create(seconds, 1.f, 1.f));
    }
    auto* countdown = caption(countdownText(static_cast<int>(std::ceil(seconds))), 30.f);
    countdown->setName("label_countdown");
    countdown->setPosition(centre + ke::Vec2(0.f, -280.f));
    ad->addChild(countdown);

    // The countdown shows the whole seconds left, counted on the engine's clock.
    auto elapsed = std::make_shared<float>(0.f);
    // The lambda may keep the plain label pointer because the label is a child of the layer that
    // carries the schedule. The elapsed time sits behind a shared_ptr so that the total carries
    // over from one call to the next.
    ad->schedule(
        [countdown, elapsed, seconds](float dt) {
            *elapsed += dt;
            // The small amount taken off absorbs rounding in the summed frame times: of 2 s with
            // 0.99999 gone, 1.00001 is left, which would round up to 2 instead of 1. A frame that
            // runs past the end gives 0, not a negative number.
            const int left = std::max(0, static_cast<int>(std::ceil(seconds - *elapsed - 1e-4f)));
            const std::string now = countdownText(left);
            if (countdown->getString() != now) {
                countdown->setString(now);
            }
        },
        "countdown");
    // The panel runs for the same number of seconds as the bar, so the bar is full when the layer
    // goes.
    ad->runAction(ke::Sequence::create(ke::DelayTime::create(seconds),
                                       ke::CallFuncN::create([](ke::Node* n) { n->removeFromParent(); })));
}

// The offer as the store's row shows it: "30k coins, +20 %, $4.99" (no bonus part for an offer without one).
std::string offerText(const data_iap_panel& row) {
    char price[32];
    std::snprintf(price, sizeof price, "$%.2f", static_cast<double>(row.price));
    const std::string coins = std::to_string(IAPNode::totalThousands(row)) + "k";
    const int bonus = IAPNode::bonusPercent(row);
    // An offer without a bonus uses a sentence of its own, since an empty field in the other one
    // would leave "+ %" behind.
    if (bonus <= 0) {
        return fill(text("host_iap_offer_plain", "{coins} coins, {price}"),
                    {{"coins", coins}, {"price", price}});
    }
    return fill(text("host_iap_offer", "{coins} coins, +{bonus} %, {price}"),
                {{"coins", coins}, {"bonus", std::to_string(bonus)}, {"price", price}});
}

} // namespace

void confirmPurchase(const std::string& productId, std::function<void(bool)> answer) {
    const data_iap_panel* offer = nullptr;
    // The same row number indexes iap_id_list and iap_panel_list, so both must keep the same
    // order. The loop includes IAP_10K and relies on IAP_2000K being the lower value.
    for (int row = IAP_2000K; row <= IAP_10K; ++row) {
        if (productId == iap_id_list[row].productId) {
            offer = &iap_panel_list[row];
        }
    }
    // The cover is made only for a known offer, so an unknown product id never leaves a layer
    // blocking the game.
    ke::LayerColor* veil = offer ? makeCover("desktop_purchase", ke::Color4B(0, 0, 0, 210)) : nullptr;
    if (!veil) {
        if (!offer) {
            ke::logAt(ke::LogLevel::Warning, "main",
                      "DesktopOverlay: %s is no offer of the store; not bought", productId.c_str());
        }
        // The host is still waiting for a reply, so a dialog that cannot be shown answers no at
        // once; nothing is bought without the player's consent.
        answer(false);
        return;
    }
    const ke::Size win = ke::Director::getInstance()->getWinSize();
    const ke::Vec2 centre(win.width / 2.f, win.height / 2.f);
    picture(veil, "image/common/panel_medium.png", centre, "purchase_panel");
    titleRibbon(veil, centre + ke::Vec2(0.f, 205.f), text("host_iap_title", "Confirm purchase"));

    // What the player is buying, as the store shows it: the coin stack and the amount in gold, then the
    // whole offer in words.
    picture(veil, "image/common/coin_stack.png", centre + ke::Vec2(-110.f, 75.f));
    if (ke::Label* amount = ke::Label::createWithBMFont(
            kGoldFont, std::to_string(IAPNode::totalThousands(*offer)) + "k", ke::TextHAlignment::LEFT)) {
        amount->setName("label_amount");
        amount->setAnchorPoint(ke::Vec2(0.f, 0.5f));
        amount->setPosition(centre + ke::Vec2(-20.f, 75.f));
        veil->addChild(amount);
    }
    auto* named = caption(offerText(*offer), 30.f);
    named->setName("label_offer");
    named->setPosition(centre + ke::Vec2(0.f, -30.f));
    veil->addChild(named);

    // The answer is given once, by whichever button is pressed first.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    auto addButton = [&](const char* name, const char* colour, const char* captionStem, float dx,
                         bool confirmed) {
        const std::string base = std::string("image/common/button_") + colour;
        auto* button = ke::ui::Button::create(base + "_normal.png", base + "_pressed.png");
        button->setName(name);
        button->setPosition(centre + ke::Vec2(dx, -140.f));
        const ke::Size size = button->getContentSize();
        // The words are a picture chosen by language and laid on the button's centre, so one pair
        // of button pictures serves every language.
        picture(button, LanguageHelper::imagePath(captionStem),
                ke::Vec2(size.width / 2.f, size.height / 2.f));
        button->addTouchEventListener(
            [shared, veil, confirmed](ke::Ref*, ke::ui::Widget::TouchEventType type) {
                // Only a finished press counts, not its start or a cancelled one. An empty
                // function means the answer has already been given.
                if (type != ke::ui::Widget::TouchEventType::ENDED || !*shared) {
                    return;
                }
                auto reply = std::move(*shared);
                *shared = nullptr;
                // The cover leaves the scene before the reply runs, so whatever the purchase shows
                // next does not appear under it.
                veil->removeFromParent();
                reply(confirmed);
            });
        veil->addChild(button);
    };
    addButton("button_confirm", "green", "image/common/caption_buy", -130.f, true);
    addButton("button_cancel", "red", "image/common/caption_cancel", 130.f, false);
}

// Gives the same words as the dialog for a product id, or "" when the store has no such offer. The
// call inside goes to the overload that takes a row.
std::string offerText(const std::string& productId) {
    for (int row = IAP_2000K; row <= IAP_10K; ++row) {
        if (productId == iap_id_list[row].productId) {
            return offerText(iap_panel_list[row]);
        }
    }
    return "";
}

// Until this runs, the host confirms purchases without asking and shows no panel for an
// advertisement.
void install(DesktopHost& host) {
    host.setAdvertisementShown(showAdvertisement);
    host.setPurchaseConfirm(confirmPurchase);
}

} // namespace DesktopOverlay
