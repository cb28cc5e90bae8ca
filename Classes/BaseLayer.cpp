/*
 * Runs what the screens have in common: touch routing, timers, the big-win pop-up and wallet
 * changes. Entering sets up a touch listener whose callbacks go through the virtual handlers, then
 * starts the per-frame look at the coin queue and, when time is left, the advertisement countdown.
 * A stake must pass saveWorks and then the wallet check before it is spent; a win is counted and
 * then credited. Both paths save the record before the title bar is refreshed. Money and remaining
 * times live in the shared Kobal_Sqlite record, not in the screen.
 */
#include "BaseLayer.h"

#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "MegaWinLayer.h"
#include "PlayReminder.h"
#include "SaveNotice.h"
#include "SoundManager.h"
#include "ThirdPartyManager.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <algorithm>
#include <climits>

BaseLayer::~BaseLayer() {
    // The screen holds its own reference to the listener, taken on entering, so it has to be given
    // back here.
    if (touchListener) {
        ke::Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener);
        touchListener->release();
    }
}

bool BaseLayer::init() {
    if (!ke::Layer::init()) {
        return false;
    }
    setTag(TAG);
    titleLayer = TitleLayer::create();
    if (!titleLayer) {
        return false;
    }
    titleLayer->setIsInMainMenu(false);
    addChild(titleLayer, TITLE_Z_ORDER);
    return true;
}

void BaseLayer::onEnterTransitionDidFinish() {
    ke::Layer::onEnterTransitionDidFinish();
    // A listener that is still registered is kept, so entering again does not deliver each touch
    // twice. One that has lost its registration is released and replaced.
    if (!touchListener || !touchListener->isRegistered()) {
        if (touchListener) {
            touchListener->release();
        }
        touchListener = ke::EventListenerTouchOneByOne::create();
        touchListener->retain();
        // Touches are not swallowed, so other listeners can still receive them.
        touchListener->setSwallowTouches(false);
        touchListener->onTouchBegan = [this](ke::Touch* touch, ke::Event* event) {
            return onTouchBegan(touch, event);
        };
        touchListener->onTouchMoved = [this](ke::Touch* touch, ke::Event* event) {
            onTouchMoved(touch, event);
        };
        touchListener->onTouchEnded = [this](ke::Touch* touch, ke::Event* event) {
            onTouchEnded(touch, event);
        };
        ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            touchListener, this);
    }
    schedule(&BaseLayer::updateThirdPartyEventQueue);
    continueUpdateAdTouchTime();
}

void BaseLayer::onExit() {
    ke::Layer::onExit();
    unschedule(&BaseLayer::updateThirdPartyEventQueue);
    ke::TextureCache::getInstance()->removeUnusedTextures();
}

bool BaseLayer::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    if (titleLayer) {
        titleLayer->onTouchBegan(touch, event);
    }
    return true;
}

void BaseLayer::onTouchMoved(ke::Touch* touch, ke::Event* event) {
    if (titleLayer) {
        titleLayer->onTouchMoved(touch, event);
    }
}

void BaseLayer::onTouchEnded(ke::Touch* touch, ke::Event* event) {
    if (titleLayer) {
        titleLayer->onTouchEnded(touch, event);
    }
}

// From 2 the calls answer false (1 left), true (0 left), then false again, so the moment of
// reaching 0 is reported once.
bool BaseLayer::updateDailyBonus(float /*dt*/) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    if (record->bonusRemainTime < 1) {
        return false;
    }
    record->bonusRemainTime -= 1;
    return record->bonusRemainTime == 0;
}

void BaseLayer::updateAdTouchTime(float /*dt*/) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->canTouchAdRemainTime -= static_cast<int>(AD_TOUCH_STEP);
    // The timer stops on the step that would go below 0: 10 runs to 5, then 0, and the next step
    // gives -5, which is set back to 0 and ends it.
    if (record->canTouchAdRemainTime < 0) {
        record->canTouchAdRemainTime = 0;
        stopUpdateAdTouchTime();
    }
    record->saveUserData();
}

void BaseLayer::stopUpdateAdTouchTime() {
    ke::log("stopUpdateAdTouchTime");
    unschedule(&BaseLayer::updateAdTouchTime);
}

void BaseLayer::continueUpdateAdTouchTime() {
    ke::log("continueUpdateAdTouchTime");
    if (Kobal_Sqlite::getInstance()->canTouchAdRemainTime > 0) {
        schedule(&BaseLayer::updateAdTouchTime, AD_TOUCH_STEP);
    }
}

void BaseLayer::showSaveNotice() {
    // If the notice cannot be created the field stays null, and the per-frame check tries again.
    if (!saveNotice && (saveNotice = SaveNotice::create())) {
        addChild(saveNotice, SaveNotice::Z_ORDER);
    }
}

void BaseLayer::updateThirdPartyEventQueue(float /*dt*/) {
    if (!saveNotice && !Kobal_Sqlite::getInstance()->canSave()) {
        showSaveNotice(); // it stays, hidden while saving works, and retries while it does not
    }
    ThirdPartyManager* bridge = ThirdPartyManager::getInstance();
    if (bridge->isCoinQueueHasEvent()) {
        ke::log("coin queue has event");
        bridge->releaseCoinQueue();
        // A watched advertisement restarts the gift's wait. An open gift pop-up counts it itself; with
        // none open (it was closed while the advertisement played), this screen's timer must run it, or
        // the wait would stand still until the next screen or the next opening of the gift.
        if (Kobal_Sqlite::getInstance()->canTouchAdRemainTime > 0 &&
            !getChildByTag(ThirdPartyManager::GIFT_LAYER_TAG) &&
            !isScheduled(&BaseLayer::updateAdTouchTime)) {
            continueUpdateAdTouchTime();
        }
    }
}

void BaseLayer::showWinCongratulations(int win, bool isMegaWin) {
    if (win < BIG_WIN_MIN) {
        return;
    }
    if (megaWinLayer) {
        // A second big win while the first is still shown: the new one takes its place.
        hideWinCongratulations();
    }
    megaWinLayer = MegaWinLayer::create(win, isMegaWin);
    if (!megaWinLayer) {
        return;
    }
    megaWinLayer->runAction(ke::Sequence::create(ke::DelayTime::create(WIN_SHOW_TIME),
                                                 ke::CallFunc::create([this] { hideWinCongratulations(); })));
    addChild(megaWinLayer, MEGA_WIN_Z_ORDER);

    // The range check guards the index into gift_game_list; a kind outside it posts no message.
    if (isMegaWin && titleLayer && gameKind >= GAME_HAPPYSLOT && gameKind <= GAME_LINE) {
        const gift_game& game = gift_game_list[gameKind];
        titleLayer->insertMessageEventToTextBanner(
            win, LanguageHelper::isChinese() ? game.nameCh : game.nameEn, Kobal_Sqlite::getInstance()->name);
    }
}

void BaseLayer::hideWinCongratulations() {
    if (megaWinLayer) {
        removeChild(megaWinLayer, true);
        // The field is a plain pointer to a child, so it is cleared at once; a later hide then
        // does nothing.
        megaWinLayer = nullptr;
    }
}

bool BaseLayer::creditMoney(int64_t coins) {
    return creditMoney(this, coins);
}

bool BaseLayer::creditMoney(BaseLayer* screen, int64_t coins) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The record is saved even when the wallet could not take the whole sum, since part of it may
    // have been added.
    const bool whole = record->addMoney(coins);
    record->saveUserData();
    if (!screen) {
        // No screen of its own (one that is leaving pays as it goes): the wallet the player sees is the
        // running screen's, if one runs.
        ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
        // The tag alone does not prove the type, so the cast decides whether the node has a title
        // bar to refresh.
        if (auto* running = scene ? dynamic_cast<BaseLayer*>(scene->getChildByTag(TAG)) : nullptr) {
            if (running->titleLayer) {
                running->titleLayer->updateLabelMoney();
            }
        }
        return whole;
    }
    if (screen->titleLayer) {
        screen->titleLayer->updateLabelMoney();
        // A negative credit gets no animation. The sum is capped before it is narrowed to int:
        // 3000000000 is shown as 2147483647 instead of wrapping round.
        if (coins >= 0) {
            screen->titleLayer->showAddMoney(static_cast<int>(std::min<int64_t>(coins, INT_MAX)));
        }
    }
    return whole;
}

bool BaseLayer::saveWorks(BaseLayer* screen, const char* what) {
    // The retry runs only when canSave answers false, so the usual case costs no extra attempt.
    const bool works = Kobal_Sqlite::getInstance()->canSave() || SaveNotice::retry();
    // Refreshed on success as well as failure, so that a notice already on the screen follows the
    // new state.
    if (screen && screen->saveNotice) {
        screen->saveNotice->refresh();
    }
    if (works) {
        return true;
    }
    ke::logAt(ke::LogLevel::Warning, "game", "%s refused: the progress cannot be saved", what);
    SoundManager::playEffect(EFFECT_TAP_FAIL, false);
    if (screen) {
        screen->showSaveNotice();
        if (screen->saveNotice) {
            screen->saveNotice->pulse();
        }
    }
    return false;
}

bool BaseLayer::takeMoney(int64_t stake) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // Checked before the wallet is touched: a stake spent first could not be recorded.
    if (!saveWorks(this, "a stake")) {
        return false;
    }
    if (!record->spendMoney(stake)) {
        if (titleLayer) {
            titleLayer->showNotEnoughMoney();
        }
        return false;
    }
    record->saveUserData();
    // Counted only after the money has been spent, so refused stakes do not reach the reminder.
    PlayReminder::getInstance()->addStake(stake);
    if (titleLayer) {
        titleLayer->updateLabelMoney();
    }
    return true;
}

bool BaseLayer::payWin(int64_t coins) {
    // The reminder counts the full win, even when a full wallet makes creditMoney answer false.
    PlayReminder::getInstance()->addWin(coins);
    return creditMoney(coins);
}
