/*
 * Plays a three-by-three scratch card from stake to payout. Start takes the stake and fixes the
 * prize before any cell is uncovered, so scratching only reveals a result already held in the
 * fields. The card is settled through showGift, reached either by uncovering three lucky cells by
 * hand or by pressing Start again, which uncovers the rest. isPlaying, isAutoErasing and
 * isShowingGift keep these two routes apart so that a card is paid once. showGiftOver then frees
 * the Start button for the next card. Nodes absent from the layout are logged and left null, hence
 * the null checks throughout.
 */
#include "CatLayer.h"

#include "CatCoverNode.h"
#include "CatRules.h"
#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "PopLayer.h"
#include "SoundManager.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "render/NodeGrid.h"
#include "render/Sprite.h"
#include "render/Waves3D.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

// These two only name the place searched in log messages; the look-ups themselves use the node
// pointers.
constexpr const char* kRoot = "the root";
constexpr const char* kPanel = "\"panel\"";
constexpr float kPanelPopInDelay = 0.3f;
constexpr float kStarTurnTime = 1.0f;
constexpr float kStarFadeTime = 1.0f;
const ke::Size kTitleWaveGrid(50.f, 5.f);
constexpr unsigned int kTitleWaves = 3;
constexpr float kTitleWaveAmplitude = 20.f;
constexpr float kTitleGridMargin = 24.f; // room round the title for the wave's rise

// Kept as the tag of titleGrid, which serves as the flag for a wave already running.
enum { TITLE_WAVE_IDLE = 0, TITLE_WAVE_RUNNING = 1 };

} // namespace

CatLayer* CatLayer::create() {
    return ke::createRef<CatLayer>();
}

// Covers a screen destroyed without having been left; after onExit the cells are already null and
// this does nothing.
CatLayer::~CatLayer() {
    releaseCells();
}

// A null parent gives null without a message, because its own absence was logged when it was
// looked up. One missing panel therefore does not add a line for every node inside it.
ke::Node* CatLayer::findNode(ke::Node* parent, const char* name, const char* where) {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node && parent) {
        ke::log("%s: no node \"%s\" in %s", LAYOUT_FILE, name, where);
    }
    return node;
}

// Tells a missing node, logged by findNode, from one of the wrong type, logged here. In both cases
// the result is null and no handler is attached. The listener holds a plain pointer to this screen
// and passes the touch type on as an int.
ke::ui::Button* CatLayer::bindButton(ke::Node* parent, const char* name, const char* where,
                                     void (CatLayer::*handler)(ke::Ref*, int)) {
    ke::Node* node = findNode(parent, name, where);
    auto* button = dynamic_cast<ke::ui::Button*>(node);
    if (node && !button) {
        ke::log("%s: \"%s\" in %s is no button", LAYOUT_FILE, name, where);
    }
    if (button) {
        button->addTouchEventListener([this, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            (this->*handler)(sender, static_cast<int>(type));
        });
    }
    return button;
}

bool CatLayer::init() {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = GAME_CAT;
    moneyBet = CatRules::kBetMin;
    winRate = 0.f;
    showPrize = winMoney = 0;
    isPlaying = isShowingGift = isAutoErasing = false;

    ke::Node* root = ke::CSBLoader::createNodeWithTimeLineFromFile(LAYOUT_FILE, true);
    if (!root) {
        root = ke::Node::create(); // the loader has said why; the screen still opens, bare
    }
    addChild(root);

    panel = findNode(root, "panel", kRoot);
    if (panel) {
        // Starts at scale 0 so that the panel stays invisible until the delayed pop-in enlarges
        // it.
        panel->setScale(0.f);
        panel->runAction(
            ke::Sequence::create(ke::DelayTime::create(kPanelPopInDelay), PopLayer::createPopIn()));
    }

    buttonStart = bindButton(panel, "button_start", kPanel, &CatLayer::buttonCallBackStart);
    buttonInfo = bindButton(root, "button_info", kRoot, &CatLayer::buttonCallBackInfo);
    // Plus and minus are bound without being kept, as nothing changes their state later.
    bindButton(root, "button_minus", kRoot, &CatLayer::buttonCallBackMinus);
    bindButton(root, "button_plus", kRoot, &CatLayer::buttonCallBackPlus);

    auto text = [this](ke::Node* parent, const char* name, const char* where) {
        ke::Node* node = findNode(parent, name, where);
        auto* label = dynamic_cast<ke::ui::Text*>(node);
        if (node && !label) {
            ke::log("%s: \"%s\" in %s is no text", LAYOUT_FILE, name, where);
        }
        return label;
    };
    labelMoney = text(root, "label_money", kRoot);
    labelWin = text(root, "label_win", kRoot);
    labelShowPrize = text(panel, "label_showPrize", kPanel);
    updateLabel(labelMoney, moneyBet);
    updateLabel(labelWin, 0);
    updateLabel(labelShowPrize, 0);

    if (ke::Node* star = findNode(root, "sprite_star", kRoot)) {
        // Both actions run side by side: a full turn takes 1 s, while fading out and back in takes
        // 2 s, so the star turns twice per blink.
        star->runAction(ke::RepeatForever::create(ke::RotateBy::create(kStarTurnTime, 360.f)));
        star->runAction(ke::RepeatForever::create(
            ke::Sequence::create(ke::FadeOut::create(kStarFadeTime), ke::FadeIn::create(kStarFadeTime))));
    }

    // The title moves into a grid holder of its own, so it can ripple.
    title = findNode(root, "title", kRoot);
    titleGrid = ke::NodeGrid::create();
    titleGrid->setTag(TITLE_WAVE_IDLE);
    if (title) {
        // Held across the move, because leaving the old parent may drop the last reference; the
        // grid holder has its own by the time this one is released.
        title->retain();
        // The position is given in the root's space but titleGrid becomes a child of this layer,
        // so it is converted by way of world space. The title then sits at the holder's origin and
        // stays where the layout put it.
        const ke::Vec2 place = convertToNodeSpace(root->convertToWorldSpace(title->getPosition()));
        title->removeFromParentAndCleanup(false);
        title->setTag(0);
        title->setPosition(ke::Vec2::ZERO);
        titleGrid->setPosition(place);
        titleGrid->addChild(title);
        title->release();
        // Needs its own call: the title is no longer under the root when the root's captions are
        // switched below.
        LanguageHelper::showLanguageChildren(title);
    }
    addChild(titleGrid);
    if (title) {
        // Measured after titleGrid has joined the layer, since its world position depends on its
        // parent. The margin counts on both sides: a title of 200 by 50 gets a rectangle of 248 by
        // 98.
        const ke::Rect box = title->getBoundingBox();
        const ke::Vec2 corner = titleGrid->convertToWorldSpace(box.origin);
        titleGrid->setGridRect(ke::Rect(corner.x - kTitleGridMargin, corner.y - kTitleGridMargin,
                                        box.size.width + 2 * kTitleGridMargin,
                                        box.size.height + 2 * kTitleGridMargin));
        runTitleWave();
    }

    // The layout's own captions ("..._ch" / "..._en"), then the ones the card switches as it plays.
    LanguageHelper::showLanguageChildren(root);
    LanguageHelper::showLanguageChildren(panel);
    LanguageHelper::showLanguagePair(findNode(root, "text_highestprize_ch", kRoot),
                                     findNode(root, "text_highestprize_en", kRoot));
    textStartEn = findNode(panel, "text_start_en", kPanel);
    textStartCh = findNode(panel, "text_start_ch", kPanel);
    textScratchEn = findNode(panel, "text_scratch_en", kPanel);
    textScratchCh = findNode(panel, "text_scratch_ch", kPanel);
    showStartCaption(true);

    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            char name[16];
            // Heads are numbered along the rows while the array is indexed by column first: column
            // 1, row 2 is head_7.
            std::snprintf(name, sizeof name, "head_%d", 3 * r + c);
            ke::Node* node = findNode(panel, name, kPanel);
            auto* head = dynamic_cast<ke::Sprite*>(node);
            if (node && !head) {
                ke::log("%s: \"%s\" in %s is no sprite", LAYOUT_FILE, name, kPanel);
            }
            // A cell is created even when its head is missing, so the card keeps nine entries. The
            // reference from new belongs to this screen until releaseCells gives it back.
            coverNodes[c][r] = new CatCoverNode(3 * r + c, false, head, panel);
        }
    }
    return true;
}

void CatLayer::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    schedule(&CatLayer::updateDailyBonusLogic, BONUS_TICK);
    SoundManager::playMusic(MUSIC_3CATS);
}

void CatLayer::onExit() {
    // The stake was taken and saved when the card was dealt, but the prize is credited only in
    // showGift. A card already being celebrated has isPlaying false and has been paid, so it does
    // not count as forfeit.
    if (isPlaying) {
        ke::log("CatLayer: left before the card was settled: the prize of %d is forfeit", winMoney);
        isPlaying = isAutoErasing = false;
    }
    BaseLayer::onExit();
    unschedule(&CatLayer::updateDailyBonusLogic);
    releaseCells();
    SoundManager::stopMusic();
}

void CatLayer::releaseCells() {
    for (auto& column : coverNodes) {
        for (CatCoverNode*& cell : column) {
            if (cell) {
                cell->release();
                // Cleared so that a second release does nothing and the loops over the cells skip
                // the slot.
                cell = nullptr;
            }
        }
    }
}

// Keeps the lobby's bonus countdown going during play; the answer that it has reached 0 is not
// used on this screen.
void CatLayer::updateDailyBonusLogic(float dt) {
    updateDailyBonus(dt);
}

void CatLayer::updateLabel(ke::ui::Text* label, int value) {
    if (label) {
        label->setString(CatRules::labelText(value));
    }
}

void CatLayer::setStartEnabled(bool enabled) {
    if (buttonStart) {
        buttonStart->setBright(enabled);
        buttonStart->setEnabled(enabled);
    }
}

// Language and state together select one caption of the four; the other three are hidden.
void CatLayer::showStartCaption(bool start) {
    const bool english = !LanguageHelper::isChinese();
    auto show = [](ke::Node* node, bool shown) {
        if (node) {
            node->setVisible(shown);
        }
    };
    show(textStartEn, start && english);
    show(textStartCh, start && !english);
    show(textScratchEn, !start && english);
    show(textScratchCh, !start && !english);
}

void CatLayer::buttonCallBackPlus(ke::Ref* /*sender*/, int type) {
    if (type != 2) {
        return;
    }
    if (moneyBet > CatRules::kBetMax - 1) {
        SoundManager::playEffect(EFFECT_TAP_FAIL);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    // A change during a running card applies to the next one: the current prize was worked out
    // from the stake at dealing time and is held in winMoney.
    moneyBet += CatRules::kBetStep;
    updateLabel(labelMoney, moneyBet);
}

void CatLayer::buttonCallBackMinus(ke::Ref* /*sender*/, int type) {
    if (type != 2) {
        return;
    }
    if (moneyBet <= CatRules::kBetMin) {
        SoundManager::playEffect(EFFECT_TAP_FAIL);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    moneyBet -= CatRules::kBetStep;
    updateLabel(labelMoney, moneyBet);
}

void CatLayer::buttonCallBackInfo(ke::Ref* /*sender*/, int type) {
    if (type != 2) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON);
    if (HintLayer* hint = HintLayer::create(GAME_CAT)) {
        addChild(hint, HINT_Z_ORDER);
    }
}

void CatLayer::buttonCallBackStart(ke::Ref* /*sender*/, int type) {
    if (type != 2) {
        return;
    }
    if (!isPlaying) {
        // A new card: the last one is covered again first, paid for or not.
        for (auto& column : coverNodes) {
            for (CatCoverNode* cell : column) {
                if (cell) {
                    cell->resetCover();
                }
            }
        }
        // Asked before the button sound, so a player without enough money gets just the title
        // bar's notice. takeMoney repeats the check and can also refuse because the record cannot
        // be saved.
        if (Kobal_Sqlite::getInstance()->money < moneyBet) {
            if (titleLayer) {
                titleLayer->showNotEnoughMoney();
            }
            return;
        }
        SoundManager::playEffect(EFFECT_BUTTON);
        if (!takeMoney(moneyBet)) {
            return;
        }
        if (titleLayer) {
            titleLayer->updateLabelExp(moneyBet);
        }
        // Set only once the stake has been taken. Every refusal above returns earlier, leaving a
        // covered card and a Start button that deals again.
        isPlaying = true;
        showStartCaption(false);

        const CatPrize prize = CatRules::dealPrize(moneyBet);
        // Held in fields because settling happens later, after any number of touches.
        winRate = prize.winRate;
        winMoney = prize.winMoney;
        showPrize = prize.showPrize;
        ke::log("CatLayer: stake %d, a %s card of rate %.1f dealt", moneyBet,
                prize.win ? "winning" : "losing", static_cast<double>(winRate));
        setGiftImage(prize.win);
        return;
    }

    // The rest of the card at once, settled a moment later.
    SoundManager::playEffect(EFFECT_BUTTON);
    // From here until autoErase runs, touches uncover nothing and Start is disabled. Without both,
    // showGift could be reached a second time and pay the same prize twice.
    isAutoErasing = true;
    setStartEnabled(false);
    for (auto& column : coverNodes) {
        for (CatCoverNode* cell : column) {
            if (cell && !cell->isErased) {
                cell->eraseCover();
            }
        }
    }
    runAction(ke::Sequence::create(ke::DelayTime::create(AUTO_ERASE_DELAY),
                                   ke::CallFunc::create([this] { autoErase(); })));
}

void CatLayer::setGiftImage(bool win) {
    const CatLayout layout = CatRules::layOutCard(win);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            CatCoverNode* cell = coverNodes[c][r];
            if (!cell) {
                continue;
            }
            // Set even when the cell has no head to draw on, because winning is judged by the gift
            // type and not by the picture.
            cell->giftType = layout.giftType[c][r];
            if (cell->headSprite) {
                cell->headSprite->setTexture(layout.image[c][r]);
            }
        }
    }
}

void CatLayer::autoErase() {
    showGift();
}

void CatLayer::showGift() {
    isAutoErasing = false;
    // isPlaying ends before the payout, while isShowingGift and the disabled button hold back the
    // next card until showGiftOver. The button is disabled again here because the route by hand
    // arrives with it still enabled.
    isPlaying = false;
    isShowingGift = true;
    setStartEnabled(false);
    updateLabel(labelWin, winMoney);
    updateLabel(labelShowPrize, showPrize);

    // Only the rate and the money are filled in; the remaining members keep their defaults.
    CatPrize prize;
    prize.winRate = winRate;
    prize.winMoney = winMoney;
    const CatCelebration celebration = CatRules::celebrationFor(prize);
    // Nothing is credited on this branch; the card just rests for SHOW_LOSS_TIME before Start is
    // freed.
    if (celebration == CatCelebration::None) {
        ke::log("CatLayer: paid %d, card settled", winMoney);
        runAction(ke::Sequence::create(ke::DelayTime::create(SHOW_LOSS_TIME),
                                       ke::CallFunc::create([this] { showGiftOver(); })));
        return;
    }
    // Credited and saved before the celebration starts, so leaving the screen during the animation
    // does not cost the player the win.
    payWin(winMoney);
    ke::log("CatLayer: paid %d, card settled", winMoney); // said once it is saved
    if (celebration == CatCelebration::BigWin) {
        showWinCongratulations(winMoney, false);
    } else if (celebration == CatCelebration::MegaWin) {
        showWinCongratulations(winMoney, true);
    } else {
        SoundManager::playEffect(EFFECT_3CATS_WIN);
    }
    for (auto& column : coverNodes) {
        for (CatCoverNode* cell : column) {
            if (cell && cell->giftType == CAT_GIFT_LUCKY) {
                cell->showCatParticleEffect();
            }
        }
    }
    runAction(ke::Sequence::create(ke::DelayTime::create(SHOW_WIN_TIME),
                                   ke::CallFunc::create([this] { showGiftOver(); })));
}

// The cells stay uncovered for the player to look at; they are covered again at the next press of
// Start.
void CatLayer::showGiftOver() {
    setStartEnabled(true);
    isPlaying = false;
    isShowingGift = false;
    showStartCaption(true);
    if (labelShowPrize) {
        labelShowPrize->setString("0");
    }
    if (labelWin) {
        labelWin->setString("0");
    }
}

void CatLayer::runTitleWave() {
    if (!titleGrid) {
        return;
    }
    // Tagged before the action starts, so that taps on the title during the ripple do not stack a
    // second wave; the callback at the end clears it.
    titleGrid->setTag(TITLE_WAVE_RUNNING);
    titleGrid->runAction(ke::Sequence::create(
        ke::Waves3D::create(TITLE_WAVE_TIME, kTitleWaveGrid, kTitleWaves, kTitleWaveAmplitude),
        ke::CallFunc::create([this] { titleActionOver(); })));
}

void CatLayer::titleActionOver() {
    if (titleGrid) {
        titleGrid->setTag(TITLE_WAVE_IDLE);
    }
}

bool CatLayer::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchBegan(touch, event);
    if (titleGrid && title && titleGrid->getTag() == TITLE_WAVE_IDLE &&
        title->getBoundingBox().containsPoint(titleGrid->convertToNodeSpace(touch->getLocation()))) {
        runTitleWave();
    }
    return true;
}

void CatLayer::onTouchMoved(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchMoved(touch, event);
}

void CatLayer::onTouchEnded(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchEnded(touch, event);
    // Cells can be scratched only between paying for a card and settling it.
    if (!isPlaying || isShowingGift || isAutoErasing) {
        return;
    }
    bool uncovered = false;
    for (auto& column : coverNodes) {
        for (CatCoverNode* cell : column) {
            if (cell && !cell->isErased && cell->isTouchCover(touch)) {
                cell->eraseCover();
                uncovered = true;
                // Leaves the inner loop only: a touch uncovers at most one cell per column, and
                // the other columns are still tested.
                break;
            }
        }
    }
    if (!uncovered) {
        return;
    }
    int lucky = 0;
    for (auto& column : coverNodes) {
        for (CatCoverNode* cell : column) {
            // The whole condition is evaluated before the choice, so each cell adds 1 or 0. Lucky
            // cells still covered do not count.
            lucky += cell && cell->isErased && cell->giftType == CAT_GIFT_LUCKY ? 1 : 0;
        }
    }
    // With two lucky cells found the card stays open, and pressing Start settles it. At the third,
    // the remaining cells are uncovered and the prize is paid at once, without the delay of the
    // automatic route.
    if (lucky == 3) {
        for (auto& column : coverNodes) {
            for (CatCoverNode* cell : column) {
                if (cell && !cell->isErased) {
                    cell->eraseCover();
                }
            }
        }
        showGift();
    }
}
