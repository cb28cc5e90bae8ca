/*
 * Runs the free-coins pop-up and takes over the countdown of the advertisement wait while it is
 * open. init() builds the layout and wires the buttons, onEnterTransitionDidFinish() copies the
 * counters from the record and pauses the screen's timer, and onExit() writes the copies back and
 * hands the countdown over again. Whatever changes the record's counters in between must call
 * initGiftData() afterwards, or onExit() overwrites the change with the old copies.
 * setLockAdButton() is the one place that switches the advertisement button between clock and
 * caption.
 */
#include "GiftLayer.h"

#include "BaseLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "ThirdPartyManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

// bindButton() hands the widget's event type on as a plain int, and the three button handlers
// ignore whatever differs from this value.
constexpr int kTouchEnded = 2;

// Accepts a null parent and may return null, so a layout lacking an optional node still opens,
// with a warning in the log.
ke::Node* findChild(ke::Node* parent, const char* name) {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in the root", GiftLayer::LAYOUT, name);
    }
    return node;
}

// A push button of the layout, wired to one of the pop-up's handlers.
ke::ui::Button* bindButton(GiftLayer* layer, ke::Node* root, const char* name,
                           void (GiftLayer::*handler)(ke::Ref*, int)) {
    // The cast gives null both for a missing node and for one that is not a button; in either case
    // no handler is wired.
    auto* button = dynamic_cast<ke::ui::Button*>(findChild(root, name));
    if (button) {
        button->addTouchEventListener([layer, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            (layer->*handler)(sender, static_cast<int>(type));
        });
    }
    return button;
}

} // namespace

GiftLayer* GiftLayer::create() {
    return ke::createRef<GiftLayer>();
}

std::string GiftLayer::clockText(int seconds) {
    char text[32];
    // Hours are not wrapped at 24. For 3661 s: 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1,
    // giving "01:01:01".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

bool GiftLayer::init() {
    if (!PopLayer::init()) {
        return false;
    }
    setTag(TAG);

    layoutRoot = ke::CSBLoader::createNodeFromFile(LAYOUT);
    if (!layoutRoot) {
        return false; // the loader has said why
    }
    const ke::Size win = ke::Director::getInstance()->getWinSize();
    // Anchored at its centre, the layout grows and shrinks about the middle of the window.
    layoutRoot->setAnchorPoint(ke::Vec2(0.5f, 0.5f));
    layoutRoot->setPosition(win.width / 2.f, win.height / 2.f);
    addChild(layoutRoot);

    mainPanel = findChild(layoutRoot, "main_panel");
    buttonAd = bindButton(this, layoutRoot, "button_ad", &GiftLayer::buttonCallBackAD);
    bindButton(this, layoutRoot, "button_rate", &GiftLayer::buttonCallBackRate);
    // The close button is the one button the pop-up refuses to open without; the other two may be
    // missing.
    if (!PopLayer::hasWayOut(bindButton(this, layoutRoot, "button_close", &GiftLayer::buttonCallBackClose),
                             LAYOUT, "close button")) {
        return false;
    }
    PopLayer::popIn(layoutRoot);
    textButtonFreeEn = findChild(layoutRoot, "text_button_free_en");
    textButtonFreeCh = findChild(layoutRoot, "text_button_free_ch");
    labelShowRemainTime = dynamic_cast<ke::ui::Text*>(findChild(layoutRoot, "label_showRemainTime"));
    labelCanTouchAdTime = dynamic_cast<ke::ui::Text*>(findChild(layoutRoot, "label_canTouchAdTime"));

    LanguageHelper::showLanguagePair(textButtonFreeCh, textButtonFreeEn);
    // Each stem names a pair of nodes, such as "title_ch" and "title_en". The free caption is not
    // in this list because setLockAdButton() hides and shows it later and needs its nodes kept in
    // members.
    for (const char* stem : {"title", "text_button_rate", "text_free", "text_rate", "warning"}) {
        const std::string name = stem;
        LanguageHelper::showLanguagePair(findChild(layoutRoot, (name + "_ch").c_str()),
                                         findChild(layoutRoot, (name + "_en").c_str()));
    }
    return true;
}

BaseLayer* GiftLayer::screen() const {
    // Null when there is no parent or when it is not a BaseLayer, so callers have to allow for a
    // missing screen.
    return dynamic_cast<BaseLayer*>(getParent());
}

void GiftLayer::onEnterTransitionDidFinish() {
    PopLayer::onEnterTransitionDidFinish();
    initGiftData();
    if (BaseLayer* parent = screen()) {
        parent->stopUpdateAdTouchTime(); // this pop-up counts the wait while it is open
    }
    // Tells onExit() that the counters were loaded and the screen's timer paused, so there is
    // something to undo.
    counting_ = true;
    schedule(&GiftLayer::updateLabelRemainTimeLogic, TICK);
}

void GiftLayer::onExit() {
    PopLayer::onExit();
    // A pop-up that leaves before its entry finished still holds the initial zeros; saving those
    // would wipe the day's remaining advertisements and the wait.
    if (!counting_) {
        return;
    }
    counting_ = false;
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // Stored before the screen's timer resumes below, so that it goes on from the seconds left
    // here and not from the wait at opening.
    record->canTouchAdRemainTime = coolDownTime;
    record->remainAdTouchTime = adTimesLeft;
    record->saveUserData();
    unschedule(&GiftLayer::updateLabelRemainTimeLogic);
    if (BaseLayer* parent = screen()) {
        parent->continueUpdateAdTouchTime(); // the screen runs the rest of the wait down
    }
}

// Answers true wherever the touch lands, and the two handlers below do nothing with it, so a tap
// beside the buttons has no effect here.
bool GiftLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    return true;
}

void GiftLayer::onTouchMoved(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void GiftLayer::onTouchEnded(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void GiftLayer::initGiftData() {
    const Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    coolDownTime = record->canTouchAdRemainTime;
    if (coolDownTime < 0) {
        // Only a damaged save holds a negative wait; nothing would ever count it up to 0 again.
        ke::log("GiftLayer: a wait of %d s is no wait; the advertisement button is ready", coolDownTime);
        coolDownTime = 0;
    }
    // Having none left does not lock the button: only the wait decides that below, and
    // buttonCallBackAD() refuses the tap.
    adTimesLeft = record->remainAdTouchTime;
    if (labelShowRemainTime) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", adTimesLeft);
        labelShowRemainTime->setString(text);
    }
    setLockAdButton(coolDownTime > 0);
}

void GiftLayer::setLockAdButton(bool lock) {
    if (lock) {
        if (textButtonFreeEn) {
            textButtonFreeEn->setVisible(false);
        }
        if (textButtonFreeCh) {
            textButtonFreeCh->setVisible(false);
        }
        if (labelCanTouchAdTime) {
            labelCanTouchAdTime->setVisible(true);
        }
        // Fills the clock at once; otherwise it would show its previous text until the next tick,
        // up to a second later.
        updateLabelRemainTime(0.f);
        if (buttonAd) {
            buttonAd->setEnabled(false);
        }
    } else {
        if (labelCanTouchAdTime) {
            labelCanTouchAdTime->setVisible(false);
        }
        // Locking hid both captions, so the pair is set again to bring back the one for the
        // player's language.
        LanguageHelper::showLanguagePair(textButtonFreeCh, textButtonFreeEn);
        if (buttonAd) {
            buttonAd->setEnabled(true);
        }
    }
}

void GiftLayer::updateLabelRemainTime(float /*dt*/) {
    if (labelCanTouchAdTime) {
        labelCanTouchAdTime->setString(clockText(coolDownTime));
    }
}

void GiftLayer::updateLabelRemainTimeLogic(float /*dt*/) {
    // The schedule keeps running with no wait left; this return keeps the count from going below 0
    // and the record from being saved every second.
    if (coolDownTime < 1) {
        return;
    }
    updateLabelRemainTime(0.f); // the value before this tick: 00:00:15 first, 00:00:01 last
    coolDownTime -= 1;
    // Of the countdown only its end is saved at once; the values in between reach the record when
    // the pop-up leaves. A wait of 15 set by initGiftData() unlocks the button on the 15th tick.
    if (coolDownTime == 0) {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->canTouchAdRemainTime = 0;
        record->saveUserData();
        setLockAdButton(false);
    }
}

void GiftLayer::buttonCallBackAD(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded || closing_) {
        return;
    }
    // One advertisement per request: until the host's report is paid, further taps are refused.
    if (adTimesLeft < 1 || coolDownTime != 0 || !ThirdPartyManager::getInstance()->requestAdvertisement()) {
        // The tests above run left to right and stop at the first that refuses, so the host is
        // asked only when an advertisement is left and no wait runs.
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        return;
    }
    // The count is not lowered here: adTimesLeft changes when initGiftData() reads the record
    // again.
    SoundManager::playEffect(EFFECT_BUTTON, false); // the host bridge pays when the host reports it watched
}

void GiftLayer::buttonCallBackRate(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded || closing_) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ThirdPartyManager::showRateGame();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The rating page has already been opened by now, so a repeated tap still leads there and
    // merely earns no coins.
    if (record->isRateUsed) {
        return;
    }
    // Set before the credit, because the save made there has to store flag and coins together;
    // otherwise the reward could be paid again after a restart.
    record->isRateUsed = true;
    BaseLayer::creditMoney(screen(), RATE_REWARD); // saves the record with the flag
}

void GiftLayer::buttonCallBackClose(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded || closing_) {
        return;
    }
    // From here on the three button handlers ignore taps, so the 0.2 s shrink cannot be started
    // twice or overlap with a new advertisement request.
    closing_ = true;
    SoundManager::playEffect(EFFECT_BUTTON, false);
    layoutRoot->stopAllActions(); // a close during the pop-in shrinks from where the pop-in stands
    layoutRoot->runAction(ke::Sequence::create(ke::ScaleTo::create(CLOSE_TIME, 0.f),
                                               ke::CallFunc::create([this] { removeGiftLayer(); })));
}

void GiftLayer::removeGiftLayer() {
    // Leaving the tree brings on onExit(), which saves the counters and resumes the screen's
    // timer, so nothing needs saving here.
    removeFromParent();
}
