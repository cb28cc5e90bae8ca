#include "StartMenuLayer.h"

#include "DailyBonusLayer.h"
#include "GiftLayer.h"
#include "IAPLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "NameInputLayer.h"
#include "SoundManager.h"
#include "StartMenuGameButtonLayer.h"
#include "TimerTools.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "particles/ParticleSystem.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kLayout = "layer/StartMenuLayer.csb";
const char* const kRewardFont = "fonts/bmfont_3.fnt";
const char* const kCoinParticle = "particle/earnmoneyparticle.plist";

constexpr int kTouchEnded = static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);
constexpr float kCountdownTick = 1.0f;
// The reward label starts here at scale 0, grows to scale 2 while rising 470 units in two seconds,
// then fades for two more, so it is on screen for about four seconds.
const ke::Vec2 kRewardStart(320.f, 0.f);
constexpr float kRewardGrowTime = 2.0f;
constexpr float kRewardScale = 2.0f;
constexpr float kRewardRise = 470.f;
constexpr float kRewardFadeTime = 2.0f;

void logMissing(const char* what) {
    ke::logAt(ke::LogLevel::Warning, "game", "%s: no %s in the root", kLayout, what);
}

} // namespace

StartMenuLayer* StartMenuLayer::create() {
    return ke::createRef<StartMenuLayer>();
}

std::string StartMenuLayer::countdownText(int seconds) {
    char text[32];
    // 3725 seconds give "01:02:05". The hours wrap at 100 to stay two digits wide.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}

bool StartMenuLayer::init() {
    if (!BaseLayer::init()) {
        return false;
    }
    titleLayer->setIsInMainMenu(true);

    gameButtonLayer = StartMenuGameButtonLayer::create();
    // The lobby can run without its carousel, so every later use of gameButtonLayer tests it
    // first.
    if (gameButtonLayer) {
        addChild(gameButtonLayer, CAROUSEL_Z_ORDER);
    }

    layoutRoot = ke::CSBLoader::createNodeFromFile(kLayout);
    if (!layoutRoot) {
        // With an empty root each lookup below finds nothing and takes its own fallback, so no
        // further test of layoutRoot is needed.
        layoutRoot = ke::Node::create(); // logged by the loader; the lobby still runs without its looks
    }
    addChild(layoutRoot, LAYOUT_Z_ORDER);

    // Finds a button by name and routes its touch events to a member function. All event types are
    // passed on, so each handler must pick out the one it acts on. A missing or differently typed
    // node is logged and yields null.
    auto bind = [this](const char* name, void (StartMenuLayer::*handler)(ke::Ref*, int)) {
        auto* button = dynamic_cast<ke::ui::Button*>(layoutRoot->getChildByName(name));
        if (!button) {
            char what[64];
            std::snprintf(what, sizeof what, "button \"%s\"", name);
            logMissing(what);
            return button;
        }
        button->addTouchEventListener([this, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            (this->*handler)(sender, static_cast<int>(type));
        });
        return button;
    };
    buttonBuy = bind("button_buy", &StartMenuLayer::buttonCallBackBuy);
    buttonGift = bind("button_gift", &StartMenuLayer::buttonCallBackGift);

    ke::Node* textGiftCh = layoutRoot->getChildByName("text_gift_ch");
    ke::Node* textGiftEn = layoutRoot->getChildByName("text_gift_en");
    ke::Node* textBuyCh = layoutRoot->getChildByName("text_buy_ch");
    ke::Node* textBuyEn = layoutRoot->getChildByName("text_buy_en");
    for (auto [node, name] : {std::pair{textGiftCh, "text_gift_ch"}, std::pair{textGiftEn, "text_gift_en"},
                              std::pair{textBuyCh, "text_buy_ch"}, std::pair{textBuyEn, "text_buy_en"}}) {
        if (!node) {
            logMissing(name);
        }
    }
    textTime = dynamic_cast<ke::ui::Text*>(layoutRoot->getChildByName("text_time"));
    if (!textTime) {
        logMissing("text \"text_time\"");
        // updateLabelDailyBonus() uses textTime without a test, so it must never stay null.
        textTime = ke::ui::Text::create("", "Arail", 30); // keeps the clock's rules running unseen
        textTime->setVisible(false);
        layoutRoot->addChild(textTime);
    }
    updateLabelDailyBonus();

    bonusCoin = layoutRoot->getChildByName("GetBonusCoin");
    if (!bonusCoin) {
        logMissing("node \"GetBonusCoin\"");
        bonusCoin = ke::Node::create(); // a coin without a look: nothing to touch, the countdown runs on
        layoutRoot->addChild(bonusCoin);
    }
    // A waiting coin keeps the position the layout gave it; a ready one is placed at its raised
    // height at once, without the animation the countdown uses later.
    if (Kobal_Sqlite::getInstance()->bonusRemainTime != 0) {
        bonusCoin->setTag(COIN_WAITING);
    } else {
        bonusCoin->setPosition(bonusCoin->getPositionX(), COIN_UP_Y);
        bonusCoin->setTag(COIN_READY);
    }

    LanguageHelper::showLanguagePair(textGiftCh, textGiftEn);
    LanguageHelper::showLanguagePair(textBuyCh, textBuyEn);
    return true;
}

void StartMenuLayer::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    // The default name means the player has not chosen one yet. In that case the lobby stays
    // silent, with no countdown or back key, until removeNameInputLayer() calls startLobby().
    const char* name = Kobal_Sqlite::getInstance()->name;
    if (name && std::strcmp(name, DEFAULT_NAME) == 0) {
        showNameInputLayer();
        return;
    }
    startLobby();
}

void StartMenuLayer::startLobby() {
    if (lobbyStarted) {
        return; // entered again, or a second name input finished: the lobby runs already
    }
    lobbyStarted = true;
    ke::log("StartMenuLayer: the lobby starts: music, countdown, back key and the daily check");

    auto* keys = ke::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](ke::EventKeyboard::KeyCode code, ke::Event*) {
        keyClickCallBackPress(static_cast<int>(code));
    };
    keys->onKeyReleased = [this](ke::EventKeyboard::KeyCode code, ke::Event*) {
        keyClickCallBackRelease(static_cast<int>(code));
    };
    ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    schedule(&StartMenuLayer::updateDailyBonusLogic, kCountdownTick);
    SoundManager::playMusic(MUSIC_MAINMENU);

    // This runs before the label and the coin are refreshed because it can change the record they
    // are read from.
    const bool dailyBonusDue = TimerTools::checkDailyBonus();
    // A new day restarts the ladder with a fresh countdown: the clock and the coin show it at once (a
    // coin left ready by yesterday would otherwise pay the new day's first step without its wait).
    updateLabelDailyBonus();
    // Brings the tag back in line with the record: a coin marked ready while time remains is put
    // down. Its actions are stopped first, or a rise still running would lift it again.
    if (Kobal_Sqlite::getInstance()->bonusRemainTime > 0 && bonusCoin->getTag() == COIN_READY) {
        bonusCoin->stopAllActions();
        bonusCoin->setPosition(bonusCoin->getPositionX(), COIN_DOWN_Y);
        bonusCoin->setTag(COIN_WAITING);
    }
    if (dailyBonusDue) {
        if (DailyBonusLayer* daily = DailyBonusLayer::create()) {
            addChild(daily, DAILY_BONUS_Z_ORDER);
        }
    }
}

void StartMenuLayer::onExit() {
    BaseLayer::onExit();
    // Ends the one-second tick that startLobby() scheduled.
    unschedule(&StartMenuLayer::updateDailyBonusLogic);
    SoundManager::stopMusic();
}

void StartMenuLayer::showNameInputLayer() {
    if (NameInputLayer* input = NameInputLayer::create()) {
        addChild(input, NAME_INPUT_Z_ORDER);
        return;
    }
    // A guide that could never be finished would hold the lobby for ever: play on with the default name
    // (the guide comes again at the next start).
    ke::logAt(ke::LogLevel::Warning, "game",
              "StartMenuLayer: no name input; the lobby starts with the name \"%s\"", DEFAULT_NAME);
    startLobby();
}

void StartMenuLayer::removeNameInputLayer() {
    startLobby();
}

void StartMenuLayer::keyClickCallBackPress(int /*code*/) {}

void StartMenuLayer::keyClickCallBackRelease(int code) {
    if (code != static_cast<int>(ke::EventKeyboard::KeyCode::KEY_BACK)) {
        return;
    }
    ke::log("StartMenuLayer: back key, saving and ending the game");
    // The record is saved before the director is told to end, so the progress is written while the
    // game still runs.
    Kobal_Sqlite::getInstance()->saveUserData();
    ke::Director::getInstance()->end();
}

void StartMenuLayer::updateDailyBonusLogic(float dt) {
    // A true result is the moment the coin becomes collectable. A drop still running is stopped
    // first, since two moves would pull the coin both ways. The tag changes at once, so the coin
    // can already be touched while it rises.
    if (updateDailyBonus(dt)) {
        bonusCoin->stopAllActions();
        bonusCoin->runAction(
            ke::MoveTo::create(COIN_MOVE_TIME, ke::Vec2(bonusCoin->getPositionX(), COIN_UP_Y)));
        bonusCoin->setTag(COIN_READY);
    }
    updateLabelDailyBonus();
}

void StartMenuLayer::updateLabelDailyBonus() {
    textTime->setString(countdownText(Kobal_Sqlite::getInstance()->bonusRemainTime));
}

// Pays the step the record stands on, then moves to the next step and takes the wait from that
// one. At level 2, for example, row 2 gives the coins and row 3 the new countdown. The last level
// repeats itself, coins and wait alike.
void StartMenuLayer::dailyBonusLevelUp() {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    if (record->bonusLevel < 0 || record->bonusLevel > LAST_BONUS_LEVEL) {
        // A damaged record: pay and go on from the nearest step of the ladder.
        ke::logAt(ke::LogLevel::Warning, "game", "StartMenuLayer: bonus level %d is off the ladder",
                  record->bonusLevel);
        // The level indexes bonus_level_list below, so it must lie between 0 and LAST_BONUS_LEVEL:
        // -3 becomes 0, and anything too high becomes the last level.
        record->bonusLevel = record->bonusLevel < 0 ? 0 : LAST_BONUS_LEVEL;
    }
    // Read before the level moves on; afterwards the same lookup would give the next step's coins.
    const int coins = bonus_level_list[record->bonusLevel].coin;
    if (record->bonusLevel == LAST_BONUS_LEVEL) {
        record->bonusRemainTime = bonus_level_list[LAST_BONUS_LEVEL].remainTime;
    } else {
        record->bonusLevel += 1;
        record->bonusRemainTime = bonus_level_list[record->bonusLevel].remainTime;
    }
    creditMoney(coins); // saves the record with the new step of the ladder too
    updateLabelDailyBonus();

    char text[24];
    std::snprintf(text, sizeof text, "+%d", coins);
    ke::Label* label = ke::Label::createWithBMFont(kRewardFont, text);
    if (!label) {
        return; // the font is missing (logged); the coins are paid all the same
    }
    label->setName("label_bonus_reward");
    label->setPosition(kRewardStart);
    label->setScale(0.f);
    addChild(label, REWARD_Z_ORDER);
    // Growing and rising run together, and the fade starts only when both are done. The closing
    // call hands the label to showDailyBonusMoneyInScreenOver(), which removes it; otherwise an
    // invisible label would stay behind for each bonus collected.
    label->runAction(ke::Sequence::create(
        ke::Spawn::create(ke::ScaleTo::create(kRewardGrowTime, kRewardScale),
                          ke::MoveBy::create(kRewardGrowTime, ke::Vec2(0.f, kRewardRise))),
        ke::FadeOut::create(kRewardFadeTime),
        ke::CallFuncN::create([this](ke::Node* node) { showDailyBonusMoneyInScreenOver(node); })));
}

void StartMenuLayer::showDailyBonusMoneyInScreenOver(ke::Node* label) {
    if (label) {
        label->removeFromParent();
    }
}

// Offers the touch to the title bar first, then to a ready coin, and last to the carousel. A touch
// taken by either of the first two returns false and never reaches the carousel's onTouchBegan().
bool StartMenuLayer::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    if (titleLayer && titleLayer->onTouchBegan(touch, event)) {
        return false;
    }
    // The bounding box is in the coordinates of the coin's parent, so the touch is converted into
    // that space before the test.
    if (bonusCoin->getTag() == COIN_READY && bonusCoin->getParent() &&
        bonusCoin->getBoundingBox().containsPoint(
            bonusCoin->getParent()->convertToNodeSpace(touch->getLocation()))) {
        bonusCoin->stopAllActions();
        bonusCoin->runAction(
            ke::MoveTo::create(COIN_MOVE_TIME, ke::Vec2(bonusCoin->getPositionX(), COIN_DOWN_Y)));
        // Set before the payment and not when the drop ends, so a second touch on the sinking coin
        // finds it waiting and pays nothing.
        bonusCoin->setTag(COIN_WAITING);
        dailyBonusLevelUp();
        if (ke::ParticleSystem* coins = ke::ParticleSystem::create(kCoinParticle)) {
            coins->setPosition(320.f, 0.f);
            // Nothing here keeps hold of the particles, so they have to remove themselves when
            // they finish.
            coins->setAutoRemoveOnFinish(true);
            if (gameButtonLayer) {
                gameButtonLayer->addChild(coins, PARTICLE_Z_ORDER);
            }
        }
        SoundManager::playEffect(EFFECT_COINPUBU, false);
        return false;
    }
    if (gameButtonLayer) {
        gameButtonLayer->onTouchBegan(touch, event);
    }
    return true;
}

void StartMenuLayer::onTouchMoved(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchMoved(touch, event);
    // The carousel has no listener of its own and depends on these calls for its speed.
    if (gameButtonLayer) {
        gameButtonLayer->onTouchMoved(touch, event);
    }
}

void StartMenuLayer::onTouchEnded(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchEnded(touch, event);
    if (gameButtonLayer) {
        gameButtonLayer->onTouchEnded(touch, event);
    }
}

void StartMenuLayer::buttonCallBackBuy(ke::Ref* /*sender*/, int type) {
    // The button reports every phase of a touch; without this test a single tap would open the
    // store more than once.
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    IAPLayer* store = IAPLayer::create();
    if (!store) {
        return;
    }
    // On the scene, above the lobby and everything on it.
    if (ke::Node* scene = getParent()) {
        // A child of this layer could not be drawn above the layer's siblings in the scene, so the
        // layer itself is the parent only when it has none.
        scene->addChild(store, STORE_Z_ORDER);
    } else {
        addChild(store, STORE_Z_ORDER);
    }
}

void StartMenuLayer::buttonCallBackGift(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // Opening the gift layer is kept apart from the button handler, so it can be shown without a
    // button event or its click sound.
    showGiftLayer();
}

void StartMenuLayer::showGiftLayer() {
    if (GiftLayer* gift = GiftLayer::create()) {
        addChild(gift, GIFT_Z_ORDER);
    }
}
