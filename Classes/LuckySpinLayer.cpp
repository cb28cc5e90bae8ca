/*
 * Runs a wheel whose result is settled before it moves: the start button takes the bet, draws the
 * sector, fixes the prize and works out the angle that brings that sector to the top.
 * updateSpinRound() then uses up remainSpinAngle frame by frame, and the frame that brings it to
 * zero calls spinOver(), which pays and celebrates. That angle is the real sign of a running spin;
 * isSpinning is cleared one frame later and guards the button. init() fills the per-sector vectors
 * in step, with null for a missing node, so bingoIndex fits them all.
 */
#include "LuckySpinLayer.h"

#include "EffectLightLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "LuckySpinRules.h"
#include "SoundManager.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cmath>
#include <string>

namespace {

// The title drops in from above the window and settles with a wobble.
const ke::Vec2 kTitleDropFrom(320.f, 1200.f);
constexpr float kTitleDropTime = 1.0f;
constexpr float kTitleDropRate = 20.f;

// The glow behind the wheel breathes: out in 1 s, back to 178 in 1 s.
constexpr float kGlowBreathTime = 1.0f;
constexpr uint8_t kGlowOpacity = 178;

const ke::Color4B kGiftColor(255, 224, 107, 255);
const ke::Color4B kGiftEdge(0, 0, 0, 255);
constexpr int kGiftOutline = 2;
const ke::Size kGiftShadowOffset(2.f, -2.f);

// "stem_k", as the layout numbers its repeated nodes.
std::string numbered(const char* stem, int k) {
    return std::string(stem) + "_" + std::to_string(k);
}

// A null button is skipped, so callers can pass the result of a failed cast or lookup directly.
// The listener holds a plain pointer and does not keep the screen alive; the buttons hang in the
// screen's own node tree.
void attach(ke::ui::Button* button, LuckySpinLayer* screen, void (LuckySpinLayer::*handler)(ke::Ref*, int)) {
    if (!button) {
        return;
    }
    button->addTouchEventListener([screen, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        (screen->*handler)(sender, static_cast<int>(type));
    });
}

// One press delivers several touch events. Acting on the end alone makes a press count once, so a
// bet is not taken or changed twice.
bool isRelease(int eventType) {
    return eventType == static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);
}

} // namespace

LuckySpinLayer* LuckySpinLayer::create() {
    return ke::createRef<LuckySpinLayer>();
}

LuckySpinLayer::~LuckySpinLayer() = default;

// A null parent counts as a missing node and is logged the same way, so lookups below spinNode or
// spinBlock need no check of their own when those were not found.
ke::Node* LuckySpinLayer::findNode(ke::Node* parent, const char* name) const {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\"", LAYOUT_FILE, name);
    }
    return node;
}

bool LuckySpinLayer::init() {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = GAME_LUCKYSPIN;
    remainSpinAngle = 0.f;
    winMoney = 0;
    isSpinning = false;
    spinSpeed = LuckySpinRules::kStartSpeed;
    moneyBet = LuckySpinRules::kBetMin;
    bingoIndex = 0;
    rollEffectId = 0;

    rootNode = ke::CSBLoader::createNodeFromFile(LAYOUT_FILE);
    if (!rootNode) {
        rootNode = ke::Node::create(); // the loader has said why; the title bar still leads back
    }
    addChild(rootNode, LAYOUT_Z_ORDER);

    labelBet = dynamic_cast<ke::ui::Text*>(findNode(rootNode, "label_bet"));
    if (ke::Node* glow = findNode(rootNode, "bg_light")) {
        glow->runAction(ke::RepeatForever::create(ke::Sequence::create(
            ke::FadeTo::create(kGlowBreathTime, 0), ke::FadeTo::create(kGlowBreathTime, kGlowOpacity))));
    }

    const ke::Size window = ke::Director::getInstance()->getWinSize();
    spinNode = findNode(rootNode, "spin");
    if (spinNode) {
        spinNode->setAnchorPoint(ke::Vec2(0.5f, 0.5f));
        spinNode->setPosition(window.width / 2.f, window.height / 2.f);
        for (int i = 0; i < CHASE_LAMPS; ++i) {
            ke::Node* lamp = findNode(spinNode, numbered("spin_light", i).c_str());
            // Stored even when null, to keep the index equal to the lamp's number. Hiding all but
            // lamp 1 leaves updateLightLogic() a single light to pass along.
            spinLights.push_back(lamp);
            if (lamp && i != 1) {
                lamp->setVisible(false);
            }
        }
        for (int i = 0; i < LIGHT_POINTS; ++i) {
            ke::Node* point = findNode(spinNode, numbered("spin_light_point", i).c_str());
            spinLightPoints.push_back(point);
            // Hides the odd points, so even and odd start in opposite states and can swap on each
            // lamp tick.
            if (point && i % 2 == 1) {
                point->setVisible(false);
            }
        }
    }

    buildTitle();

    buttonSpin = dynamic_cast<ke::ui::Button*>(findNode(spinNode, "button_spin"));
    attach(buttonSpin, this, &LuckySpinLayer::buttonCallBackStart);
    attach(dynamic_cast<ke::ui::Button*>(findNode(rootNode, "button_minus")), this,
           &LuckySpinLayer::buttonCallBackMinus);
    attach(dynamic_cast<ke::ui::Button*>(findNode(rootNode, "button_plus")), this,
           &LuckySpinLayer::buttonCallBackPlus);

    // Looked up just for the warning when the layout lacks the pointer; the result is not used.
    findNode(spinNode, "spin_arrow");
    spinBlock = findNode(spinNode, "spin_block");
    if (spinBlock) {
        // Measured once and used for every later spin, so spinNode must already have been given
        // its anchor and position above.
        wheelCentre = spinNode->convertToWorldSpace(spinBlock->getPosition());
    } else {
        wheelCentre = ke::Vec2(window.width / 2.f, window.height / 2.f);
    }
    // Needs spinBlock, and must precede updateLabelGift(), which writes into the labels created
    // here.
    buildSectors();
    updateLabelGift();

    effectLightLayer = EffectLightLayer::create();
    if (effectLightLayer) {
        effectLightLayer->hideEffect();
        rootNode->addChild(effectLightLayer);
    }
    if (spinNode) {
        // Lifts the wheel above siblings of rootNode with a lower order, such as the stage lights
        // added without one.
        spinNode->setLocalZOrder(SPIN_Z_ORDER);
    }
    return true;
}

void LuckySpinLayer::buildTitle() {
    ke::Node* titleEn = findNode(rootNode, "text_title_en");
    ke::Node* titleCh = findNode(rootNode, "text_title_ch");
    ke::Node* startEn = findNode(spinNode, "text_start_en");
    ke::Node* startCh = findNode(spinNode, "text_start_ch");
    LanguageHelper::showLanguagePair(titleCh, titleEn);
    LanguageHelper::showLanguagePair(startCh, startEn);
    LanguageHelper::showLanguageChildren(rootNode); // the other captions of the layout

    ke::Node* title = LanguageHelper::isChinese() ? titleCh : titleEn;
    if (!title) {
        return;
    }
    // Read before the title is moved to its starting point; afterwards the layout's position would
    // be lost.
    const ke::Vec2 settled = title->getPosition();
    title->setPosition(kTitleDropFrom);
    // The ease-in starts slowly and arrives fast. The five scalings add 0.06 + 0.06 + 0.09 + 0.09
    // + 0.1 = 0.4 s to the drop of 1 s and finish at scale 1.
    title->runAction(
        ke::Sequence::create(ke::EaseIn::create(ke::MoveTo::create(kTitleDropTime, settled), kTitleDropRate),
                             ke::ScaleTo::create(0.06f, 1.04f), ke::ScaleTo::create(0.06f, 0.96f),
                             ke::ScaleTo::create(0.09f, 1.02f), ke::ScaleTo::create(0.09f, 0.98f),
                             ke::ScaleTo::create(0.1f, 1.0f)));
}

void LuckySpinLayer::buildSectors() {
    for (int k = 0; k < LuckySpinRules::kSectorCount; ++k) {
        ke::Label* label = nullptr;
        // The layout's node only marks the place: a label made here takes over its skew, position
        // and anchor under the same parent, so it turns with the disc. All of that, the parent
        // included, is read before the placeholder is removed, since removal may destroy it.
        if (ke::Node* placeholder = findNode(spinBlock, numbered("hint_gift", k).c_str())) {
            label = ke::Label::createWithSystemFont("0", GIFT_FONT, GIFT_FONT_SIZE);
            label->setTextColor(kGiftColor);
            label->enableOutline(kGiftEdge, kGiftOutline);
            label->enableShadow(kGiftEdge, kGiftShadowOffset, 0);
            label->setRotationSkewX(placeholder->getRotationSkewX());
            label->setRotationSkewY(placeholder->getRotationSkewY());
            label->setPosition(placeholder->getPosition());
            label->setAnchorPoint(placeholder->getAnchorPoint());
            ke::Node* parent = placeholder->getParent();
            parent->addChild(label);
            parent->removeChild(placeholder, true);
        }
        // Pushed even when null, as are the aiming point and the highlight below, so that entry k
        // of each vector belongs to sector k.
        giftLabels.push_back(label);

        ke::Node* aim = findNode(spinBlock, numbered("std_point", k).c_str());
        if (aim) {
            aim->setTag(k);
        }
        stdPoints.push_back(aim);
        bingoNodes.push_back(findNode(spinBlock, numbered("bingo", k).c_str()));
    }
}

void LuckySpinLayer::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    // The timers start only once the transition is over. updateSpinRound has no interval and runs
    // every frame, also between spins, when it merely clears isSpinning.
    schedule(&LuckySpinLayer::updateDailyBonusLogic, DAILY_BONUS_TICK);
    schedule(&LuckySpinLayer::updateSpinRound);
    schedule(&LuckySpinLayer::updateLightLogic, LuckySpinRules::kLampTick);
    SoundManager::playMusic(MUSIC_LUCKYSPIN);
}

void LuckySpinLayer::onExit() {
    BaseLayer::onExit();
    SoundManager::stopMusic();
    // Tests the angle and not isSpinning, because the flag is still set in the frame that has
    // already paid the prize.
    if (remainSpinAngle > 0.f) {
        // Left in mid-spin: the stake stays taken, the prize is never paid.
        SoundManager::stopEffect(rollEffectId);
        ke::log("LuckySpinLayer: left in mid-spin, the prize of %d is forfeit", winMoney);
    }
}

bool LuckySpinLayer::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchBegan(touch, event);
    // Claims the touch whatever the base class answered.
    return true;
}

void LuckySpinLayer::onTouchMoved(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchMoved(touch, event);
}

void LuckySpinLayer::onTouchEnded(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchEnded(touch, event);
}

void LuckySpinLayer::buttonCallBackPlus(ke::Ref* /*sender*/, int eventType) {
    if (!isRelease(eventType)) {
        return;
    }
    // For whole numbers this means "at the maximum or above": with a top bet of 1000, 900 still
    // rises to 1000, and 1000 is refused because it exceeds 999.
    if (moneyBet > LuckySpinRules::kBetMax - 1) {
        SoundManager::playEffect(EFFECT_TAP_FAIL);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    moneyBet += LuckySpinRules::kBetStep;
    updateLabelBet();
    updateLabelGift();
}

void LuckySpinLayer::buttonCallBackMinus(ke::Ref* /*sender*/, int eventType) {
    if (!isRelease(eventType)) {
        return;
    }
    // The mirror of the upper limit: 200 may drop to 100, while 100 is refused, so the bet stays
    // within its range.
    if (moneyBet <= LuckySpinRules::kBetMin) {
        SoundManager::playEffect(EFFECT_TAP_FAIL);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    moneyBet -= LuckySpinRules::kBetStep;
    updateLabelBet();
    updateLabelGift();
}

void LuckySpinLayer::buttonCallBackStart(ke::Ref* /*sender*/, int eventType) {
    if (!isRelease(eventType)) {
        return;
    }
    // Must stand before takeMoney(), or a press during a spin would take a second stake and
    // overwrite the prize still to be paid.
    if (isSpinning) {
        SoundManager::playEffect(EFFECT_TAP_FAIL);
        return;
    }
    // A wallet below the bet takes nothing and moves nothing: the title bar shows the warning.
    if (!takeMoney(moneyBet)) {
        return;
    }
    if (effectLightLayer) {
        effectLightLayer->showEffect();
    }
    SoundManager::playEffect(EFFECT_PRESS_LUCKYSPIN);
    // Looped, so the id is kept for spinOver() or onExit() to stop the sound.
    rollEffectId = SoundManager::playEffect(EFFECT_ROLL_LUCKYSPIN, true);
    if (titleLayer) {
        titleLayer->updateLabelExp(moneyBet);
    }

    // The draw decides the result, and the motion is then fitted to it. Nothing later reads the
    // prize off the disc's resting position, so a change to the animation cannot change what is
    // paid.
    bingoIndex = LuckySpinRules::drawBingoIndex();
    winMoney = LuckySpinRules::sectorPrize(bingoIndex, moneyBet);
    ke::log("LuckySpinLayer: stake %d, sector %d pays %d, wallet %d", moneyBet, bingoIndex, winMoney,
            Kobal_Sqlite::getInstance()->money);

    // The disc's rotation is kept within one turn between spins, so it never grows large enough for a
    // float to lose the fractions of a degree.
    if (spinBlock) {
        // Dropping whole turns leaves the picture as it is: 1890 degrees becomes 90. It is done
        // before the aiming point is measured, so the angle below belongs to the rotation the spin
        // starts from.
        spinBlock->setRotation(std::fmod(spinBlock->getRotation(), 360.f));
    }
    ke::Node* aim = stdPoints.empty() ? nullptr : stdPoints[bingoIndex];
    if (aim && aim->getParent()) {
        remainSpinAngle =
            getAngleFromStdPointToStdLine(aim->getParent()->convertToWorldSpace(aim->getPosition()));
    } else {
        remainSpinAngle = 360.f; // no aiming point to bring up: one turn, the prize stays the drawn one
    }
    // Turns the bare angle into the full path. With the aiming point 90 degrees short of the top
    // and an offset of -10, five turns give 1800 + 90 - 10 = 1880 degrees.
    remainSpinAngle = LuckySpinRules::spinAngle(remainSpinAngle, LuckySpinRules::drawAimOffset());
    spinSpeed = LuckySpinRules::kStartSpeed;
    // Needs the reset speed and the final angle, so it comes after both. Slowing evenly from 1000
    // degrees a second to rest over 1880 degrees takes 1000 * 1000 / (2 * 1880), about 266 degrees
    // per second squared, and lasts about 3.8 s.
    spinAcceleration = LuckySpinRules::acceleration(spinSpeed, remainSpinAngle);

    isSpinning = true;
    if (buttonSpin) {
        buttonSpin->setEnabled(false);
    }
}

void LuckySpinLayer::updateSpinRound(float dt) {
    // Written as a negation so that zero, a negative angle and NaN all count as standing still.
    if (!(remainSpinAngle > 0.f)) {
        isSpinning = false;
        return;
    }
    const float step = LuckySpinRules::stepAngle(remainSpinAngle, spinSpeed, spinAcceleration, dt);
    if (spinBlock) {
        spinBlock->setRotation(spinBlock->getRotation() + step);
    }
    remainSpinAngle -= step;
    // An exact comparison, true only when the step equals the whole remainder. The payout
    // therefore relies on stepAngle() returning the remainder itself as the last step; if the
    // angle slipped below zero, the check at the top would end the spin without calling
    // spinOver().
    if (remainSpinAngle == 0.f) {
        spinOver();
    }
    // Changed after the step, so each step is worked out from the speed at the start of its frame.
    // The next start resets the speed.
    spinSpeed += spinAcceleration * dt;
}

void LuckySpinLayer::spinOver() {
    // Paid ahead of the effects; a sector that pays nothing skips the payment but still blinks.
    if (winMoney != 0) {
        payWin(winMoney);
    }
    ke::log("LuckySpinLayer: paid %d, wallet %d", winMoney, Kobal_Sqlite::getInstance()->money);
    if (effectLightLayer) {
        effectLightLayer->hideEffect();
    }
    if (ke::Node* bingo = bingoNodes.empty() ? nullptr : bingoNodes[bingoIndex]) {
        bingo->stopAllActions(); // the last spin's blinking, if it is still going
        // The highlight was hidden when its last blinking ended, so it is shown again first;
        // bingoShowOver() hides it once this sequence is done.
        bingo->setVisible(true);
        bingo->runAction(
            ke::Sequence::create(ke::Blink::create(BINGO_BLINK_TIME, BINGO_BLINKS),
                                 ke::CallFuncN::create([this](ke::Node* node) { bingoShowOver(node); })));
    }
    if (LuckySpinRules::opensBigWin(bingoIndex)) {
        showWinCongratulations(winMoney, LuckySpinRules::isMegaWin(bingoIndex));
    }
    if (LuckySpinRules::playsLuckyWin(bingoIndex)) {
        SoundManager::playEffect(EFFECT_LUCKYWIN);
    }
    if (buttonSpin) {
        // Undoes the disabling done at the start of the spin; without it the hub would stay dead
        // after one spin.
        buttonSpin->setEnabled(true);
    }
    SoundManager::stopEffect(rollEffectId);
}

void LuckySpinLayer::bingoShowOver(ke::Node* node) {
    if (node) {
        node->setVisible(false);
    }
}

void LuckySpinLayer::updateLightLogic(float /*dt*/) {
    const int lamps = static_cast<int>(spinLights.size());
    for (int i = 0; i < lamps; ++i) {
        if (spinLights[i] && spinLights[i]->isVisible()) {
            // The modulo closes the ring: after lamp 8 of 9 comes lamp 0. With no lamps the loop
            // body never runs, so there is no division by zero.
            if (ke::Node* next = spinLights[(i + 1) % lamps]) {
                next->setVisible(true);
            }
            spinLights[i]->setVisible(false);
            // Without this the loop would meet the lamp it has just lit and push the light on
            // through the rest of the ring in a single tick.
            break;
        }
    }
    if (spinLightPoints.empty() || !spinLightPoints[0]) {
        return;
    }
    // Read once before the loop, since the loop's first step changes point 0 itself. If point 0
    // was lit, the even points go dark and the odd ones light up, and the next tick reverses it.
    const bool evenWasLit = spinLightPoints[0]->isVisible();
    for (std::size_t i = 0; i < spinLightPoints.size(); ++i) {
        if (spinLightPoints[i]) {
            spinLightPoints[i]->setVisible(i % 2 == 0 ? !evenWasLit : evenWasLit);
        }
    }
}

void LuckySpinLayer::updateDailyBonusLogic(float dt) {
    updateDailyBonus(dt);
}

void LuckySpinLayer::updateLabelBet() {
    if (labelBet) {
        labelBet->setString(std::to_string(moneyBet));
    }
}

void LuckySpinLayer::updateLabelGift() {
    for (std::size_t i = 0; i < giftLabels.size(); ++i) {
        if (!giftLabels[i]) {
            continue;
        }
        const float rate = LuckySpinRules::sectorRate(static_cast<int>(i));
        if (rate != 0.f) {
            // Uses the same sectorPrize() as the start of a spin, so label and payout agree for
            // the same bet: an x5 sector shows 1000 at a bet of 200. A bet changed in mid-spin
            // alters the labels but not the prize already fixed.
            giftLabels[i]->setString(
                std::to_string(LuckySpinRules::sectorPrize(static_cast<int>(i), moneyBet)));
        } else {
            const char* wish =
                LocalizationReader::getInstance()->readerFromLocalizationXML("luckyspin_wish_luck");
            // The lookup gives null when the text is missing, and a string must not be built from
            // null.
            giftLabels[i]->setString(wish ? wish : "");
        }
    }
}

// Both points must be in world coordinates. A point level with the centre on its left needs a turn
// of 90 degrees, one on its right 270, because the disc only turns clockwise.
float LuckySpinLayer::getAngleFromStdPointToStdLine(const ke::Vec2& point) const {
    return LuckySpinRules::angleToTop(point, wheelCentre);
}
