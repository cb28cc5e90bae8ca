/*
 * Builds the win page once in init and lets updateAddLabelGift, scheduled there, raise shownAmount
 * to targetAmount frame by frame and write it into countLabel. A layout node that is absent is
 * logged and its part left out or replaced, so the count runs even on an empty page. Sharing goes
 * from buttonCallBackShare through saveScreenShot to a capture that answers later. The flag
 * alive_, held jointly by the page and that callback, decides whether the answer may still touch
 * the page.
 */
#include "MegaWinLayer.h"

#include "LanguageHelper.h"
#include "SoundManager.h"
#include "ThirdPartyManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "particles/ParticleSystem.h"
#include "render/Capture.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const ke::Vec2 kCoinRainPosition(320.f, 1200.f);
constexpr float kCountScale = 2.0f;
constexpr float kLightTurnTime = 6.0f;

// One cycle lasts 2.2 s: 1.2 s to the scale `up`, then 1 s to the scale `down`. Both are absolute
// scales, so two equal arguments, as in pulse(0.3f, 0.3f), bring the node there once and then hold
// it.
ke::Action* pulse(float up, float down) {
    return ke::RepeatForever::create(
        ke::Sequence::create(ke::ScaleTo::create(up, 1.2f), ke::ScaleTo::create(down, 1.0f)));
}

} // namespace

MegaWinLayer* MegaWinLayer::create(int amount, bool isMegaWin) {
    return ke::createRef<MegaWinLayer>(amount, isMegaWin);
}

// Covers a pop-up destroyed without passing through onExit. The flag can still be read afterwards,
// because the capture's callback holds its own shared pointer to it.
MegaWinLayer::~MegaWinLayer() {
    *alive_ = false;
}

bool MegaWinLayer::init(int amount, bool isMegaWin) {
    if (!PopLayer::init()) {
        return false;
    }
    targetAmount = amount;
    step = amount / 3;
    shownAmount = 0;

    if (ke::ParticleSystem* coins = ke::ParticleSystem::create(COIN_PARTICLE_FILE)) {
        coins->setPosition(kCoinRainPosition);
        addChild(coins);
    }

    ke::Node* root = ke::CSBLoader::createNodeFromFile(LAYOUT_FILE);
    if (root) {
        addChild(root);
    } else {
        root = ke::Node::create(); // the loader said why; the count still runs on an empty page
        addChild(root);
    }
    auto find = [root](const char* name) {
        ke::Node* node = root->getChildByName(name);
        if (!node) {
            ke::log("%s: no node \"%s\"", LAYOUT_FILE, name);
        }
        return node;
    };

    if (ke::Node* title = find("title")) {
        if (auto* sprite = dynamic_cast<ke::Sprite*>(title)) {
            sprite->setTexture(
                LanguageHelper::imagePath(isMegaWin ? MEGA_WIN_TITLE_STEM : BIG_WIN_TITLE_STEM));
        } else {
            ke::log("%s: \"title\" is no sprite; the headline is the layout's", LAYOUT_FILE);
        }
        PopLayer::popIn(title);
    }

    if (ke::Node* light = find("bg_light")) {
        // Turning and fading run as two separate endless actions because their periods differ: 6 s
        // for a turn, 2 s for a fade down and up.
        light->runAction(ke::RepeatForever::create(ke::RotateBy::create(kLightTurnTime, 360.f)));
        light->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::FadeTo::create(1.0f, 50), ke::FadeTo::create(1.0f, 255))));
    }

    ke::Node* labelPosition = find("label_position");
    if (!labelPosition) {
        labelPosition = ke::Node::create();
        labelPosition->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        root->addChild(labelPosition);
    }
    countLabel = ke::Label::createWithBMFont(COUNT_FONT, "0", ke::TextHAlignment::LEFT);
    labelPosition->addChild(countLabel);
    // This scale multiplies the label's own: the final pulse's 0.3 shows as 0.6 of the font's
    // size.
    labelPosition->setScale(kCountScale);
    countLabel->runAction(pulse(0.2f, 0.1f));

    shareButton = dynamic_cast<ke::ui::Button*>(find("button_share"));
    if (shareButton) {
        shareButton->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackShare(sender, static_cast<int>(type));
        });
    }
    shareCaptionCh = find("text_share_ch");
    shareCaptionEn = find("text_share_en");
    LanguageHelper::showLanguagePair(shareCaptionCh, shareCaptionEn);

    countLabel->runAction(pulse(0.05f, 0.05f));
    schedule(&MegaWinLayer::updateAddLabelGift);
    SoundManager::playEffect(isMegaWin ? EFFECT_SFX_MEGAWIN : EFFECT_SFX_BIGWIN);
    return true;
}

void MegaWinLayer::onExit() {
    PopLayer::onExit();
    unschedule(&MegaWinLayer::updateAddLabelGift);
    *alive_ = false;
}

void MegaWinLayer::updateAddLabelGift(float dt) {
    // Once the target is reached the method stays scheduled until onExit; returning here keeps the
    // closing animation from being restarted every frame. An amount of 0 or less also ends here,
    // leaving the label at "0".
    if (shownAmount >= targetAmount) {
        return;
    }
    // Each frame drops the fraction of a coin, so the count takes a little over 3 s; it moves at least
    // one coin a frame, or a win whose step stays below one coin a frame would never leave 0.
    const double next = std::floor(static_cast<double>(shownAmount) + static_cast<double>(step) * dt);
    // At 60 frames a second an amount of 1000 has step 333, so 5.55 is cut to 5 coins a frame. An
    // amount of 100 has step 33, and 0.55 would be cut to 0, so the count moves by 1. Since
    // shownAmount is below the target here, adding 1 cannot pass it.
    shownAmount = next >= targetAmount ? targetAmount : std::max(static_cast<int>(next), shownAmount + 1);
    if (shownAmount >= targetAmount) {
        shownAmount = targetAmount;
        countLabel->setScale(1.0f);
        // The opening pulses must stop first, or they would go on setting the scale against the
        // closing one, which shrinks the number from 1.0 to 0.3.
        countLabel->stopAllActions();
        countLabel->runAction(pulse(0.3f, 0.3f));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", shownAmount);
    countLabel->setString(text);
}

void MegaWinLayer::buttonCallBackShare(ke::Ref* /*sender*/, int eventType) {
    if (eventType != static_cast<int>(ke::ui::Widget::TouchEventType::ENDED)) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    hideShareControls(); // the caption goes with its button, never left floating
    saveScreenShot();
}

void MegaWinLayer::hideShareControls() {
    for (ke::Node* control : {static_cast<ke::Node*>(shareButton), shareCaptionCh, shareCaptionEn}) {
        if (control) {
            control->setVisible(false);
        }
    }
}

void MegaWinLayer::saveScreenShot() {
    // The capture may finish after this pop-up has gone: the share still happens, the pop-up is left alone.
    ke::captureScreen(
        [alive = alive_, self = this](bool succeeded, const std::string& outputFile) {
            if (*alive) {
                self->screenCaptrueOver(succeeded, outputFile);
            } else {
                ThirdPartyManager::showShare(succeeded ? outputFile.c_str() : nullptr);
            }
        },
        CAPTURE_FILE);
}

void MegaWinLayer::screenCaptrueOver(bool succeeded, const std::string& outputFile) {
    hideShareControls();
    ThirdPartyManager::showShare(succeeded ? outputFile.c_str() : nullptr);
}
