/*
 * Builds the level-up pop-up and runs it as a chain of timed actions that the first touch sets
 * off: the reward label's own sequence calls labelShow() and then showOver(), which pays and
 * starts the timer for leaveLevelUpLayer(). Two flags guard the money. isCollected lets the chain
 * start once, and isPaid tells onExit() whether showOver() has already paid.
 */
#include "LevelUpLayer.h"

#include "BaseLayer.h"
#include "GameData.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "UnlockNewGameLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "text/Label.h"

#include <cstdint>
#include <cstdio>

namespace {

const char* const kLayout = "layer/LevelUpLayer.csb";

// Accepts a null parent, so the children of a missing "gift_box" can be asked for without a test:
// each lookup then logs its own warning and gives nullptr.
ke::Node* findChild(ke::Node* parent, const char* name, const char* where) {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in %s", kLayout, name, where);
    }
    return node;
}

} // namespace

LevelUpLayer* LevelUpLayer::create(int reward) {
    return ke::createRef<LevelUpLayer>(reward);
}

bool LevelUpLayer::init(int reward) {
    if (!PopLayer::init()) {
        return false;
    }
    rewardMoney = reward;
    isCollected = false;

    ke::Node* root = ke::CSBLoader::createNodeFromFile(kLayout);
    if (root) {
        addChild(root);
    }

    if (auto* title = dynamic_cast<ke::Sprite*>(findChild(root, "text_level_up", "the root"))) {
        title->setTexture(LanguageHelper::imagePath("image/pop/levelup"));
        PopLayer::popIn(title);
    }

    // The hint is optional: a layout without it shows none.
    ke::Node* tapCh = root ? root->getChildByName("text_tap_ch") : nullptr;
    ke::Node* tapEn = root ? root->getChildByName("text_tap_en") : nullptr;
    LanguageHelper::showLanguagePair(tapCh, tapEn);
    textTap = LanguageHelper::isChinese() ? tapCh : tapEn;

    ke::Node* giftBox = findChild(root, "gift_box", "the root");
    PopLayer::popIn(giftBox);

    if (ke::Node* bgLight = findChild(giftBox, "bg_light", "\"gift_box\"")) {
        bgLight->runAction(ke::RepeatForever::create(ke::RotateBy::create(6.f, 360.f)));
        bgLight->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::FadeTo::create(1.f, 50), ke::FadeTo::create(1.f, 255))));
    }

    boxLight = findChild(giftBox, "box_light", "\"gift_box\"");
    if (boxLight) {
        boxLight->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::ScaleTo::create(0.4f, 0.8f), ke::ScaleTo::create(0.4f, 1.0f),
                                 ke::ScaleTo::create(0.4f, 1.2f), ke::ScaleTo::create(0.4f, 1.0f))));
    }

    boxUp = findChild(giftBox, "box_up", "\"gift_box\"");
    if (boxUp) {
        boxUp->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::RotateTo::create(0.1f, 6.f), ke::RotateTo::create(0.1f, 0.f),
                                 ke::RotateTo::create(0.1f, -6.f), ke::RotateTo::create(0.1f, 0.f))));
        // The hop runs beside the wobble and ends where it began, 10 up and 10 down, so the lid
        // does not drift however often it repeats.
        boxUp->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::DelayTime::create(1.f), ke::MoveBy::create(0.1f, ke::Vec2(0.f, 10.f)),
                                 ke::MoveBy::create(0.2f, ke::Vec2(0.f, -10.f)))));
    }

    char text[24];
    std::snprintf(text, sizeof text, "+%d", rewardMoney);
    labelReward = ke::Label::createWithBMFont("fonts/bmfont_3.fnt", text);
    labelReward->setVisible(false);
    ke::Node* labelPosition = findChild(giftBox, "label_position", "\"gift_box\"");
    if (labelPosition) {
        labelPosition->addChild(labelReward);
    } else {
        // Keep the label in the tree so the opening still runs to the payment.
        addChild(labelReward);
    }

    SoundManager::playEffect(EFFECT_LEVELUP, false);
    return true;
}

bool LevelUpLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    if (isCollected) {
        return true;
    }
    if (boxUp) {
        boxUp->stopAllActions();
        boxUp->runAction(ke::MoveBy::create(0.5f, ke::Vec2(0.f, 100.f)));
    }
    // The label's sequence times the whole opening: at 0.3 s it appears, at 0.8 s it has risen by
    // 50 and showOver() pays, and leaveLevelUpLayer() follows at about 1.8 s.
    labelReward->runAction(ke::Sequence::create(
        ke::DelayTime::create(0.3f), ke::CallFunc::create([this] { labelShow(); }),
        ke::MoveBy::create(0.5f, ke::Vec2(0.f, 50.f)), ke::CallFunc::create([this] { showOver(); })));
    if (boxLight) {
        boxLight->setVisible(false);
    }
    if (textTap) {
        textTap->setVisible(false);
    }
    isCollected = true;
    return true;
}

void LevelUpLayer::onExit() {
    PopLayer::onExit();
    if (!isPaid) {
        isPaid = true;
        ke::log("LevelUpLayer: closed before its reward was paid, its %d coins are paid", rewardMoney);
        BaseLayer::creditMoney(nullptr, rewardMoney); // the screen is going: no title bar to animate
    }
}

void LevelUpLayer::labelShow() {
    labelReward->setVisible(true);
}

void LevelUpLayer::showOver() {
    // Set before the credit, so an exit from here on, including the removal in
    // leaveLevelUpLayer(), finds the reward paid. A parent that is no BaseLayer gives nullptr, and
    // the money is credited as in onExit().
    isPaid = true;
    BaseLayer::creditMoney(dynamic_cast<BaseLayer*>(getParent()), rewardMoney);
    runAction(ke::Sequence::create(ke::DelayTime::create(1.f),
                                   ke::CallFunc::create([this] { leaveLevelUpLayer(); })));
}

void LevelUpLayer::leaveLevelUpLayer() {
    ke::Node* parent = getParent();
    if (parent) {
        const int level = Kobal_Sqlite::getInstance()->expLevel;
        // The level is compared for equality, so a machine unlocked at a lower level is not
        // announced again, while two machines with the same unlock level give two pop-ups. They
        // are added to the parent, since a child of this layer would vanish with it.
        for (int row = GAME_HAPPYSLOT; row <= GAME_LINE; ++row) {
            if (game_button_list[row].unlockLevel == level) {
                if (UnlockNewGameLayer* unlock = UnlockNewGameLayer::create(game_button_list[row].kind)) {
                    parent->addChild(unlock, getLocalZOrder());
                }
            }
        }
    }
    // Comes last, because losing its parent may destroy this layer; no member may be touched after
    // it.
    removeFromParent();
}
