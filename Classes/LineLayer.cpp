/*
 * Runs a three-reel slot screen in which a spin's outcome is settled before the reels start to
 * move. spinButtonFunc() takes the stake, draws the symbols, works out the win and lays the
 * strips; updateScrollLineLogic() then rolls them frame by frame, and the third reel's stop leads
 * through scrollMoveOver(), which pays, and showResultFromTitle() to showResultTitleOver(), which
 * frees the screen or starts the next spin. isSpinning stays true along that path. autoTime and
 * freeTime count the automatic and free spins left, while isAutoRound and isFreeRound say what the
 * current spin began as.
 */
#include "LineLayer.h"

#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "RandomCreator.h"
#include "SoundManager.h"
#include "SpinStick.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Phases of a button touch as the handlers get them. bindButton() casts the widget's event type to
// int, so these numbers have to match the values of TouchEventType.
constexpr int kTouchBegan = 0;
constexpr int kTouchEnded = 2;
constexpr int kTouchCancelled = 3;

constexpr float kPanelTime = 0.3f;     // the automatic-play panel opening or closing
constexpr float kLineBlinkTime = 1.0f; // one flash of a pay line
constexpr int kLineBlinks = 4;
constexpr float kLampFlashStep = 0.1f; // the lamp's fast flashing on a win, each way
constexpr float kLampFlashTime = 1.0f; // how long it flashes before it pulses again
constexpr float kLampPulseOut = 1.0f;  // the idle pulse: fade out...
constexpr float kLampPulseIn = 0.3f;   // ...and in
constexpr float kWelcomeBlinkStep = 0.5f;
const ke::Color3B kLampFreeSpinColor(255, 0, 0);

// The shooting stars of one batch: the node under "sprite_bg" each starts at, its flight and how long it
// takes.
struct ParticleRun {
    const char* anchor;
    ke::Vec2 move;
    float time;
};
constexpr ParticleRun kParticleRuns[3] = {
    {"particle_create_position_0", {-900.f, -500.f}, 2.0f},
    {"particle_create_position_1", {-700.f, -500.f}, 1.0f},
    {"particle_create_position_2", {-700.f, -500.f}, 3.0f},
};

const char* const kLineSoundNodes[5] = {"line_1", "line_2", "line_3", "line_4", "line_5"};
constexpr KIND_EFFECT kLineSounds[5] = {EFFECT_WIN1, EFFECT_WIN2, EFFECT_WIN3, EFFECT_WIN4, EFFECT_WIN5};

// A symbol's tag doubles as its index into fruit_table, so this range has to match the table; a
// layout sprite with another tag must not be used as an index.
bool isSymbol(int tag) {
    return tag >= 0 && tag <= 9;
}

} // namespace

LineLayer* LineLayer::create() {
    return ke::createRef<LineLayer>();
}

LineLayer::~LineLayer() = default;

// Finds a child of the wanted type or adds a hidden substitute under the same name, so the rest of
// the class can use its node pointers without null checks and a flawed layout costs a picture, not
// the game. With a null parent the substitute goes under the layer itself.
template <class T> T* LineLayer::need(ke::Node* parent, const char* name, const char* where) {
    ke::Node* found = parent ? parent->getChildByName(name) : nullptr;
    if (T* node = dynamic_cast<T*>(found)) {
        return node;
    }
    ke::logAt(ke::LogLevel::Warning, "game", "%s: no %s \"%s\" in %s", LAYOUT_FILE,
              found ? "node of the right kind named" : "node", name, where);
    T* standIn = T::create();
    standIn->setName(name);
    standIn->setVisible(false);
    (parent ? parent : this)->addChild(standIn);
    return standIn;
}

ke::ui::Button* LineLayer::bindButton(ke::Node* parent, const char* name,
                                      void (LineLayer::*handler)(ke::Ref*, int), const char* where) {
    ke::ui::Button* button = need<ke::ui::Button>(parent, name, where);
    // The listener holds a bare pointer to this layer, so it may be bound only to buttons that
    // live inside the layer.
    button->addTouchEventListener([this, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        (this->*handler)(sender, static_cast<int>(type));
    });
    return button;
}

bool LineLayer::init() {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = GAME_LINE;
    megaWinLayer = nullptr;

    root = ke::CSBLoader::createNodeWithTimeLineFromFile(LAYOUT_FILE, true);
    if (!root) {
        return false; // the loader has said why
    }
    addChild(root);
    const char* inRoot = "the root";

    spriteLight = need<ke::Sprite>(root, "sprite_light", inRoot);
    // Read before anything tints the lamp: spriteLightShowOver() puts this colour back after the
    // red flashing.
    lightColor = spriteLight->getColor();
    runLampPulse();

    spriteWelcom = need<ke::Sprite>(root, "sprite_welcom", inRoot);
    spriteWelcom->runAction(ke::RepeatForever::create(
        ke::Sequence::create(ke::DelayTime::create(kWelcomeBlinkStep), ke::Hide::create(),
                             ke::DelayTime::create(kWelcomeBlinkStep), ke::Show::create())));

    spriteFreeSpin = need<ke::Sprite>(root, "sprite_free_spin", inRoot);
    spinBar = need<ke::Node>(root, "spin_bar", inRoot);
    spinBar->setVisible(false);
    spinStick = SpinStick::create();
    spinStick->setPosition(spinBar->getPosition());
    addChild(spinStick);

    spriteSeven = need<ke::Sprite>(root, "sprite_seven", inRoot);
    spriteShowAutoTime = need<ke::Sprite>(root, "sprite_show_auto_time", inRoot);
    spriteWin = need<ke::Sprite>(root, "sprite_win", inRoot);
    spriteBg = need<ke::Sprite>(root, "sprite_bg", inRoot);
    for (int i = 0; i < 3; ++i) {
        particleAnchors[i] = need<ke::Node>(spriteBg, kParticleRuns[i].anchor, "\"sprite_bg\"");
    }
    positionWinMoney = need<ke::Node>(root, "position_win_money", inRoot);
    // The text is a filler; showWinMoneyFromTitle() sets the amount before it makes the label
    // visible.
    labelWinMoney = ke::Label::createWithBMFont(WIN_FONT, "777", ke::TextHAlignment::LEFT);
    if (!labelWinMoney) {
        labelWinMoney = ke::Label::create(); // the font is missing (logged): a plain label says the amount
    }
    labelWinMoney->setAnchorPoint(ke::Vec2(0.5f, 0.f));
    labelWinMoney->setPosition(0.f, 30.f);
    labelWinMoney->setVisible(false);
    positionWinMoney->addChild(labelWinMoney);
    // The signs carry their words in both languages.
    LanguageHelper::showLanguageChildren(spriteWin);
    LanguageHelper::showLanguageChildren(spriteFreeSpin);
    LanguageHelper::showLanguageChildren(spriteWelcom);

    for (int reel = 0; reel < 3; ++reel) {
        char name[16];
        std::snprintf(name, sizeof name, "scroll_%d", reel);
        scrollNodes[reel] = need<ke::Node>(root, name, inRoot);
    }
    buttonNode = need<ke::Node>(root, "button_node", inRoot);
    buttonAuto5 = bindButton(buttonNode, "button_auto_5", &LineLayer::buttonCallBackAuto5, "\"button_node\"");
    buttonAuto10 =
        bindButton(buttonNode, "button_auto_10", &LineLayer::buttonCallBackAuto10, "\"button_node\"");
    buttonAuto20 =
        bindButton(buttonNode, "button_auto_20", &LineLayer::buttonCallBackAuto20, "\"button_node\"");
    // Scale 0 is the closed state of the panel, and buttonCallBackAuto() tests for exactly this
    // value.
    buttonNode->setScale(0.f);

    buttonAuto = bindButton(root, "button_auto", &LineLayer::buttonCallBackAuto, inRoot);
    buttonMax = bindButton(root, "button_max", &LineLayer::buttonCallBackMaxBet, inRoot);
    buttonLineMinus = bindButton(root, "button_line_minus", &LineLayer::buttonCallBackLineMinus, inRoot);
    buttonLinePlus = bindButton(root, "button_line_plus", &LineLayer::buttonCallBackLinePlus, inRoot);
    buttonMoneyMinus = bindButton(root, "button_money_minus", &LineLayer::buttonCallBackMoneyMinus, inRoot);
    buttonMoneyPlus = bindButton(root, "button_money_plus", &LineLayer::buttonCallBackMoneyPlus, inRoot);
    buttonSpin = bindButton(root, "button_spin", &LineLayer::buttonCallBackSpin, inRoot);
    buttonInfo = bindButton(root, "button_info", &LineLayer::buttonCallBackInfo, inRoot);

    for (int k = 1; k <= MAX_LINES; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "line_%d", k);
        ke::Sprite* line = need<ke::Sprite>(root, name, inRoot);
        // The tag holds the line number until the first spin, when setLineResult() starts to keep
        // the line's result in it. The order of the loop matters: results are stored by index from
        // 0, so lineSprites[0] has to be "line_1".
        line->setTag(k);
        lineSprites.emplace_back(line);
    }

    labelLine = need<ke::ui::Text>(root, "label_line", inRoot);
    labelMoney = need<ke::ui::Text>(root, "label_money", inRoot);
    labelShowAutoTime =
        need<ke::ui::Text>(spriteShowAutoTime, "label_show_auto_time", "\"sprite_show_auto_time\"");
    // These three calls need the labels and all the line sprites from above. The delta of 0 writes
    // the starting bet without changing it.
    updateLabelLine();
    updateLabelMoneyBet(0);
    showLines();

    takeRestingFruits();

    textFreeCh = need<ke::Node>(root, "text_free_ch", inRoot);
    textFreeEn = need<ke::Node>(root, "text_free_en", inRoot);
    textSpinEn = need<ke::Node>(root, "text_spin_en", inRoot);
    textSpinCh = need<ke::Node>(root, "text_spin_ch", inRoot);
    textMaxbetEn = need<ke::Node>(root, "text_maxbet_en", inRoot);
    textMaxbetCh = need<ke::Node>(root, "text_maxbet_ch", inRoot);
    textLineEn = need<ke::Node>(root, "text_line_en", inRoot);
    textLineCh = need<ke::Node>(root, "text_line_ch", inRoot);
    textBetEn = need<ke::Node>(root, "text_bet_en", inRoot);
    textBetCh = need<ke::Node>(root, "text_bet_ch", inRoot);
    textAutoEn = need<ke::Node>(root, "text_auto_en", inRoot);
    textAutoCh = need<ke::Node>(root, "text_auto_ch", inRoot);
    textCancelCh = need<ke::Node>(root, "text_cancel_ch", inRoot);
    textCancelEn = need<ke::Node>(root, "text_cancel_en", inRoot);
    // The free-spin and cancel captions are left out here: updateFreeLabel() and
    // showAutoButtonText() set them when their state comes up.
    LanguageHelper::showLanguagePair(textSpinCh, textSpinEn);
    LanguageHelper::showLanguagePair(textMaxbetCh, textMaxbetEn);
    LanguageHelper::showLanguagePair(textLineCh, textLineEn);
    LanguageHelper::showLanguagePair(textBetCh, textBetEn);
    LanguageHelper::showLanguagePair(textAutoCh, textAutoEn);

    createParticleBg();
    return true;
}

// Fills showFruits with the nine symbols that stand in the window before the first spin;
// initScrollLines() takes them over as the beginning of the strips. A node of another type, or one
// whose tag is outside the symbol range, is hidden and replaced.
void LineLayer::takeRestingFruits() {
    for (int reel = 0; reel < 3; ++reel) {
        char where[32];
        std::snprintf(where, sizeof where, "\"scroll_%d\"", reel);
        for (int row = 0; row < 3; ++row) {
            char name[16];
            std::snprintf(name, sizeof name, "fruit_%d_%d", reel, row);
            ke::Node* found = scrollNodes[reel]->getChildByName(name);
            auto* fruit = dynamic_cast<ke::Sprite*>(found);
            if (!fruit || !isSymbol(fruit->getTag())) {
                ke::logAt(ke::LogLevel::Warning, "game", "%s: no symbol sprite \"%s\" (tag 0 ... 9) in %s",
                          LAYOUT_FILE, name, where);
                if (found) {
                    found->setVisible(false);
                }
                // A plain symbol takes the missing cell's place, so the reel still has three resting cells.
                fruit = createFruit(fruit_table[0]);
                // Row 0 is the top row: it sits two pitches above FIRST_CELL_Y, row 1 one pitch
                // above it, and row 2 right on it.
                fruit->setPosition(0.f, CELL_PITCH * static_cast<float>(2 - row) + FIRST_CELL_Y);
                scrollNodes[reel]->addChild(fruit);
            }
            showFruits[row][reel] = fruit;
        }
    }
}

void LineLayer::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    schedule(&LineLayer::updateDailyBonusLogic, 1.0f);
    // Stays scheduled between spins as well: a reel at rest has no distance left, and moveScroll()
    // gives false for it.
    schedule(&LineLayer::updateScrollLineLogic);
    SoundManager::playMusic(MUSIC_777);
}

void LineLayer::onExit() {
    BaseLayer::onExit();
    unschedule(&LineLayer::updateScrollLineLogic);
    // The rolling sound runs from the spin to the settlement, which comes 0.4 s after the last reel stops:
    // a screen left in between must not leave it rolling over the next one.
    if (spinEffectId != 0) {
        SoundManager::stopEffect(spinEffectId);
        spinEffectId = 0;
    }
    SoundManager::stopMusic();
}

void LineLayer::updateDailyBonusLogic(float dt) {
    updateDailyBonus(dt);
}

// --- touches ------------------------------------------------------------------------------------------

bool LineLayer::onTouchBegan(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchBegan(touch, event);
    // An automatic series keeps autoTime above 0 until its last spin is settled, so the stick
    // takes no touch for the whole of it.
    if (isSpinning || autoTime > 0) {
        return false;
    }
    if (spinStick && spinStick->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()))) {
        spinStick->press();
    }
    return true;
}

void LineLayer::onTouchMoved(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchMoved(touch, event);
}

void LineLayer::onTouchEnded(ke::Touch* touch, ke::Event* event) {
    BaseLayer::onTouchEnded(touch, event);
    // idle() stands before the isSpinning test so that it runs on every release; with the two
    // swapped, a release during a spin would not let the stick go. Its result decides whether this
    // release starts a spin.
    if (spinStick && spinStick->idle() && !isSpinning) {
        spinButtonFunc();
    }
}

// --- buttons ------------------------------------------------------------------------------------------

void LineLayer::buttonCallBackSpin(ke::Ref* /*sender*/, int type) {
    if (type == kTouchBegan) {
        SoundManager::playEffect(EFFECT_STICK_777, false);
        spinStick->press();
    } else if (type == kTouchEnded || type == kTouchCancelled) {
        // A cancelled touch counts as a release here, so a finger that slides off the button still
        // lets the stick go and starts the spin.
        spinStick->idle();
        if (!isSpinning) {
            spinButtonFunc();
        }
    }
}

void LineLayer::buttonCallBackMaxBet(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded || isSpinning) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    moneyBet = MAX_BET;
    updateLabelMoneyBet(0);
}

void LineLayer::buttonCallBackLineMinus(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // Together with the test in buttonCallBackLinePlus(), this keeps the buttons from moving
    // lineCount out of 1 ... MAX_LINES.
    if (isSpinning || lineCount < 2) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        return;
    }
    --lineCount;
    updateLabelLine();
    showLines();
    SoundManager::playEffect(EFFECT_LINE, false);
}

void LineLayer::buttonCallBackLinePlus(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    if (isSpinning || lineCount > MAX_LINES - 1) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        return;
    }
    SoundManager::playEffect(EFFECT_LINE, false);
    ++lineCount;
    updateLabelLine();
    showLines();
}

void LineLayer::buttonCallBackMoneyMinus(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // The bet is not clamped after the step, so it has to lie a whole number of BET_STEP from both
    // limits. With a lower limit of 10 and a step of 10, a bet of 15 would pass this test and drop
    // to 5.
    if (isSpinning || moneyBet < MIN_BET + 1) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    updateLabelMoneyBet(-BET_STEP);
}

void LineLayer::buttonCallBackMoneyPlus(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    if (isSpinning || moneyBet > MAX_BET - 1) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    updateLabelMoneyBet(BET_STEP);
}

void LineLayer::buttonCallBackAuto(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // The button has three uses, tested in this order: it ends a running series even in mid-spin,
    // does nothing more during a single spin, and otherwise opens or closes the panel.
    if (autoTime >= 1) {
        cancelAutoPlay();
        return;
    }
    if (isSpinning) {
        return;
    }
    // A panel caught on its way has a scale between 0 and 1 and counts as open, so a second press
    // within kPanelTime shuts it. Its actions are stopped first, or the opening and the closing
    // would work against each other.
    if (buttonNode->getScaleX() == 0.f) {
        buttonNode->runAction(ke::ScaleTo::create(kPanelTime, 1.f));
    } else {
        buttonNode->stopAllActions();
        buttonNode->runAction(ke::ScaleTo::create(kPanelTime, 0.f));
    }
}

void LineLayer::buttonCallBackAuto5(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    startAutoPlay(5);
}

void LineLayer::buttonCallBackAuto10(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    startAutoPlay(10);
}

void LineLayer::buttonCallBackAuto20(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    startAutoPlay(20);
}

void LineLayer::buttonCallBackInfo(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    if (HintLayer* hint = HintLayer::create(GAME_LINE)) {
        addChild(hint, HINT_Z_ORDER);
    }
}

// Asks for the price of the whole series up front but takes nothing: each spin pays its own stake
// in spinButtonFunc(). Three lines at a bet of 10 need 600 for 20 spins. The product is formed in
// 64 bits so that a large bet does not run past the int limit. Pressed during a spin, it sets the
// count and the display, and the end of that spin starts the series.
void LineLayer::startAutoPlay(int spins) {
    const int64_t needed = static_cast<int64_t>(lineCount) * moneyBet * spins;
    if (Kobal_Sqlite::getInstance()->money < needed) {
        titleLayer->showNotEnoughMoney();
        return;
    }
    autoTime = spins;
    switchAutoFunction(true);
}

void LineLayer::cancelAutoPlay() {
    // Free spins are played through autoTime, so ending the series gives up the free ones left as
    // well. A spin under way still runs out and pays, since its win was fixed at the start. The
    // totals must reach the title bar before they are set back to 0.
    freeTime = 0;
    updateFreeLabel();
    isFreeRound = false;
    switchAutoFunction(false);
    titleLayer->insertSpinEventToTextBanner(freeSpinWin, freeSpinCount);
    freeSpinWin = 0;
    freeSpinCount = 0;
}

// --- rules on screen ----------------------------------------------------------------------------------

ke::Sprite* LineLayer::createFruit(const fruit_struct& fruit) {
    ke::Sprite* sprite = ke::Sprite::create(fruit.image);
    // setFruitImage() uses this tag as an index, so the kind of an entry has to equal its place in
    // fruit_table.
    sprite->setTag(fruit.kind);
    return sprite;
}

void LineLayer::createResultMartrix() {
    int kinds[3][3];
    LineRules::createResultMartrix(kinds, totalBet, totalWin);
    for (int row = 0; row < 3; ++row) {
        for (int reel = 0; reel < 3; ++reel) {
            // These sprites are not in the node tree yet: checkResultMartrix() reads their tags
            // first, and initScrollLines() then adds them to the reels.
            resultFruits[row][reel] = createFruit(fruit_table[kinds[row][reel]]);
        }
    }
}

int LineLayer::checkThreeElement(ke::Sprite* s0, ke::Sprite* s1, ke::Sprite* s2) {
    return LineRules::checkThreeElement(s0->getTag(), s1->getTag(), s2->getTag());
}

// Keeps a result in two places, the array handed to LineRules and the sprite's tag. Callers run
// the index up to LineRules::kLineCount, so init() has to make at least that many line sprites.
void LineLayer::setLineResult(int line, int result) {
    lineResults[line] = result;
    lineSprites[static_cast<std::size_t>(line)]->setTag(result);
}

// Rates all the pay lines, also those the player has not bet on; settleSpin() is given lineCount
// for the win, and showResultLines() stops at it.
void LineLayer::checkResultMartrix() {
    for (int line = 0; line < LineRules::kLineCount; ++line) {
        const line_cell* cells = pay_lines[line];
        setLineResult(line, checkThreeElement(resultFruits[cells[0].row][cells[0].reel],
                                              resultFruits[cells[1].row][cells[1].reel],
                                              resultFruits[cells[2].row][cells[2].reel]));
    }
    for (int line = 0; line < LineRules::kLineCount; ++line) {
        ke::log("line %d is %d", line, lineResults[line]);
    }
}

// --- reels --------------------------------------------------------------------------------------------

void LineLayer::setFruitImage(ke::Sprite* sprite, bool blurred) {
    const int tag = sprite->getTag();
    if (!isSymbol(tag)) {
        return; // not one of ours: it keeps the picture it has
    }
    sprite->setTexture(blurred ? fruit_table[tag].blurImage : fruit_table[tag].image);
}

void LineLayer::clearScrollLines() {
    // The strips are emptied here because initScrollLines() appends to them. The symbols in the
    // window stay on screen, as they remain children of the reel nodes and are kept in showFruits.
    for (scroll_struct& reel : scrollLines) {
        reel.totalDistance = 0.f;
        reel.movedDistance = 0.f;
        reel.speed = 0.f;
        reel.isBlurred = false;
        reel.sprites.clear();
    }
    for (int line = 0; line < LineRules::kLineCount; ++line) {
        setLineResult(line, LINE_NO_WIN);
    }
}

// Lays the strip that slides down through the window: the three resting symbols, then count random
// ones, then the three results. A count of 20 gives 26 sprites and a way of 23 pitches, which
// brings sprite 23, the lowest result, down to FIRST_CELL_Y.
void LineLayer::initScrollLines(scroll_struct& reel, int count, int column, ke::Node* reelNode) {
    for (int row = 0; row < 3; ++row) {
        reel.sprites.emplace_back(showFruits[row][column].get());
        // The strip has to take the old symbol before this line. From here on showFruits means the
        // results, although the old symbols are still in view.
        showFruits[row][column] = resultFruits[row][column];
    }
    RandomCreator* random = RandomCreator::getInstance();
    for (int i = 0; i < count; ++i) {
        reel.sprites.emplace_back(createFruit(fruit_table[random->getRandomByRange(10)]));
    }
    // The strip is stacked upwards and row 2 is the lowest in the window, so the results go in
    // from row 2 to row 0.
    for (int row = 2; row >= 0; --row) {
        reel.sprites.emplace_back(resultFruits[row][column]);
    }
    // The first three are skipped, because they are already in the tree and in their places.
    for (std::size_t k = 3; k < reel.sprites.size(); ++k) {
        ke::Sprite* sprite = reel.sprites[k].get();
        sprite->setPosition(0.f, CELL_PITCH * static_cast<float>(k) + FIRST_CELL_Y);
        reelNode->addChild(sprite);
    }
    showWindowCells(reel);
    reel.totalDistance = static_cast<float>(reel.sprites.size() - 3) * CELL_PITCH;
    reel.movedDistance = 0.f;
    reel.speed = 0.f;
    reel.acceleration = ACCELERATION;
    reel.isBlurred = false;
}

// Moves one reel by one frame and returns true only in the frame in which it arrives; before that
// and at rest it returns false. The caller depends on this, as it plays the stop sound and starts
// the settlement on true.
bool LineLayer::moveScroll(scroll_struct& reel, float dt) {
    if (!(reel.movedDistance < reel.totalDistance)) {
        return false;
    }
    // The old speed plus the half-square term is exact while the acceleration is constant: from
    // rest at 100 per second squared, two frames of 0.1 s give 0.5 and 1.5, together 2, the same
    // as one frame of 0.2 s.
    float step = reel.speed * dt + reel.acceleration * dt * dt / 2.f;
    // The speed is raised before the test for 0 further down; a reel starting from rest would
    // otherwise count as died out in its first frame and jump to the end.
    reel.speed += reel.acceleration * dt;
    if (!reel.isBlurred && std::fabs(reel.speed) >= BLUR_SPEED) {
        reel.isBlurred = true;
        for (const auto& sprite : reel.sprites) {
            setFruitImage(sprite.get(), true);
        }
    }
    if (reel.isBlurred && std::fabs(reel.speed) < BLUR_SPEED) {
        reel.isBlurred = false;
        for (const auto& sprite : reel.sprites) {
            setFruitImage(sprite.get(), false);
        }
    }
    if (reel.speed <= 0.f) {
        step = reel.totalDistance - reel.movedDistance; // the reel has died out: it closes the gap
    }
    reel.movedDistance += step;
    // From halfway on the reel brakes as hard as it sped up, so its speed runs out near
    // totalDistance whatever the length of the strip. Frames seldom fall exactly on the middle,
    // which is why the step above may have to close a gap.
    if (reel.movedDistance > reel.totalDistance / 2.f) {
        reel.acceleration = -ACCELERATION;
    }
    for (const auto& sprite : reel.sprites) {
        sprite->setPosition(sprite->getPosition() + ke::Vec2(0.f, -step));
    }
    showWindowCells(reel);
    return reel.movedDistance >= reel.totalDistance;
}

void LineLayer::showWindowCells(scroll_struct& reel) {
    // The window shows three cells; a strip is some fifty, and the ones outside it are not drawn at all.
    constexpr float kLowest = -CELL_PITCH / 2.f;
    // With a pitch of 100 the visible range is -50 to 350: three cells and a fourth pitch split
    // between the two ends.
    constexpr float kHighest = 3.f * CELL_PITCH + CELL_PITCH / 2.f;
    for (const auto& sprite : reel.sprites) {
        const float y = sprite->getPositionY();
        sprite->setVisible(y > kLowest && y < kHighest);
    }
}

void LineLayer::updateScrollLineLogic(float dt) {
    for (int c = 0; c < 3; ++c) {
        scroll_struct& reel = scrollLines[c];
        if (!moveScroll(reel, dt)) {
            continue;
        }
        // Everything but the three result cells leaves the reel.
        for (std::size_t k = 0; k + 3 < reel.sprites.size(); ++k) {
            reel.sprites[k]->removeFromParentAndCleanup(true);
        }
        SoundManager::playEffect(EFFECT_ROLL_777_STOP, false);
        if (c == 0) {
            ke::log("updateScrollLineLogic =======");
        }
        for (int row = 0; row < 3; ++row) {
            // The two moves cancel out, so the symbol ends where the reel left it.
            showFruits[row][c]->runAction(
                ke::Sequence::create(ke::MoveBy::create(BOUNCE_DOWN_TIME, ke::Vec2(0.f, -BOUNCE_DEPTH)),
                                     ke::MoveBy::create(BOUNCE_UP_TIME, ke::Vec2(0.f, BOUNCE_DEPTH))));
        }
        // The third reel alone leads on to the settlement, so the spin counts have to let it stop
        // last; otherwise the win could be shown while another reel still rolls.
        if (c == 2) {
            runAction(ke::Sequence::create(ke::DelayTime::create(STOP_PAUSE),
                                           ke::CallFunc::create([this] { waitingForScrollMoveOver(); })));
        }
    }
}

// --- play flow ----------------------------------------------------------------------------------------

void LineLayer::spinButtonFunc() {
    if (isWelcomeShowing) {
        spriteSeven->setVisible(false);
        spriteWelcom->stopAllActions();
        spriteWelcom->setVisible(false);
        isWelcomeShowing = false;
    }
    // Whatever sets this has to lead to a place that clears it: the refused stake below, or
    // showResultTitleOver() at the end of the spin.
    isSpinning = true;
    clearScrollLines();
    stopShowResultLines();
    maxLineMultiple = 0;
    // What kind of spin this is gets fixed at the start, because scrollMoveOver() may add free
    // spins to both counters before the end of the spin is worked out.
    if (autoTime > 0) {
        isAutoRound = true;
    }
    int stake = 0;
    if (freeTime > 0) {
        isFreeRound = true;
    } else {
        // Only a paid spin comes here, so a free one costs nothing and adds no experience.
        stake = moneyBet * lineCount;
        if (!takeMoney(stake)) { // the title bar has shown its not-enough-money notice
            // Has to be cleared before switchAutoFunction(false), which brings the buttons back
            // only when no spin is running.
            isSpinning = false;
            if (autoTime > 0) {
                switchAutoFunction(false);
            }
            return;
        }
        titleLayer->updateLabelExp(stake);
    }

    winMoney = 0;
    createResultMartrix();
    checkResultMartrix();
    // Needs the results from checkResultMartrix(). The win is known from here on, but the wallet
    // gets it in scrollMoveOver(), once the reels stand.
    const LineRules::Settlement settled =
        LineRules::settleSpin(lineResults, lineCount, moneyBet, isFreeRound, totalBet, totalWin);
    winMoney = settled.winMoney;
    maxLineMultiple = settled.maxLineMultiple;
    if (isFreeRound) {
        freeSpinWin += winMoney;
    }
    ke::log("line slot: %s spin, stake %d, win %d, wallet %d", isFreeRound ? "free" : "paid", stake, winMoney,
            Kobal_Sqlite::getInstance()->money);

    const int* counts = isAutoRound ? AUTO_SPIN_COUNTS : SPIN_COUNTS;
    for (int reel = 0; reel < 3; ++reel) {
        initScrollLines(scrollLines[reel], counts[reel], reel, scrollNodes[reel]);
    }
    buttonFuncDisable();
    // The id is kept because the sound runs on until scrollMoveOver() or onExit() stops it.
    spinEffectId = SoundManager::playEffect(EFFECT_ROLL_777, true);
}

// Turned on between spins by startAutoPlay(), it starts the first spin at once.
// showFreeSpinFromTitle() turns it on while isSpinning is still true, so then only the display
// changes and showResultTitleOverInAutoTime() starts the next spin.
void LineLayer::switchAutoFunction(bool on) {
    const bool english = !LanguageHelper::isChinese();
    if (!on) {
        autoTime = 0;
        showAutoButtonText(english ? textAutoEn : textAutoCh);
        spriteShowAutoTime->setVisible(false);
        // When a series is cancelled in mid-spin the buttons stay off until showResultTitleOver().
        if (!isSpinning) {
            buttonFuncAble();
        }
        isAutoRound = false;
        return;
    }
    showAutoButtonText(english ? textCancelEn : textCancelCh);
    buttonNode->stopAllActions();
    buttonNode->runAction(ke::ScaleTo::create(kPanelTime, 0.f));
    spriteShowAutoTime->setVisible(true);
    updateLabelShowAutoTime();
    buttonFuncDisable();
    if (!isSpinning) {
        spinButtonFunc();
    }
}

void LineLayer::showAutoButtonText(ke::Node* shown) {
    for (ke::Node* text : {textAutoEn, textAutoCh, textCancelEn, textCancelCh}) {
        text->setVisible(text == shown);
    }
}

void LineLayer::waitingForScrollMoveOver() {
    if (isAutoRound) {
        scrollMoveOverInAutoTime();
    } else {
        scrollMoveOver();
    }
}

void LineLayer::scrollMoveOverInAutoTime() {
    ke::log("scrollMoveOverInAutoTime");
    scrollMoveOver();
}

void LineLayer::scrollMoveOver() {
    SoundManager::stopEffect(spinEffectId);
    spinEffectId = 0;
    ke::log("scrollMoveOver");
    if (winMoney > 0) {
        payWin(winMoney);
        ke::log("line slot: paid %d, wallet %d", winMoney, Kobal_Sqlite::getInstance()->money);
    }
    // Free spins go on both counters, because they are played as automatic spins without a stake.
    // If the first of 5 automatic spins wins 3 free ones, autoTime becomes 8 and freeTime 3; the
    // end of that spin leaves 7, the three free spins bring it to 4, and the last four are paid.
    // This has to come before showResultFromTitle(), whose free-spin sign reads both.
    const int award = LineRules::freeSpinAward(lineResults);
    if (award > 0) {
        autoTime += award;
        freeTime += award;
    }
    showResultLines();
    // The best line multiple decides here, not the amount: 7 or 8 gives one form of
    // congratulation, 100 the other, and a different value none.
    if (maxLineMultiple == 7 || maxLineMultiple == 8) {
        showWinCongratulations(winMoney, false);
    } else if (maxLineMultiple == 100) {
        showWinCongratulations(winMoney, true);
    }
    showResultFromTitle();
}

void LineLayer::stopShowResultLines() {
    for (const auto& line : lineSprites) {
        line->setVisible(false);
        line->stopAllActions();
    }
}

void LineLayer::showResultLines() {
    stopShowResultLines();
    std::vector<ke::Sprite*> winning;
    for (int line = 0; line < lineCount && line < MAX_LINES; ++line) {
        if (lineResults[line] != LINE_NO_WIN) {
            winning.push_back(lineSprites[static_cast<std::size_t>(line)].get());
        }
    }
    const int m = static_cast<int>(winning.size());
    for (int i = 0; i < m; ++i) {
        ke::Sprite* line = winning[static_cast<std::size_t>(i)];
        auto flash = [this, line] {
            return ke::Sequence::create(ke::Show::create(),
                                        ke::CallFunc::create([this, line] { playLineSound(line); }),
                                        ke::Blink::create(kLineBlinkTime, kLineBlinks), ke::Hide::create());
        };
        std::vector<ke::FiniteTimeAction*> cycle{flash()};
        if (i > 0) {
            cycle.push_back(ke::DelayTime::create(static_cast<float>(i)));
        }
        cycle.push_back(flash());
        if (m - 1 - i > 0) {
            cycle.push_back(ke::DelayTime::create(static_cast<float>(m - 1 - i)));
        }
        line->runAction(ke::RepeatForever::create(ke::Sequence::create(cycle)));
    }
}

void LineLayer::playLineSound(ke::Node* node) {
    const std::string& name = node->getName();
    for (int k = 0; k < 5; ++k) {
        // The line is known by its node name, since setLineResult() has overwritten the number in
        // its tag.
        if (name == kLineSoundNodes[k]) {
            SoundManager::playEffect(kLineSounds[k], false);
            return;
        }
    }
    ke::log("line node effect is wrong,tag is %s", name.c_str());
}

void LineLayer::showResultFromTitle() {
    const bool scatter = LineRules::hasScatterLine(lineResults);
    // Delays count from this moment and not from each other, so SIGN_TIME_BOTH has to be longer
    // than SIGN_TIME_WIN. Each branch below leads to showResultTitleOver() once; without it
    // isSpinning would stay true and no further spin could start.
    auto later = [this](float seconds, void (LineLayer::*then)()) {
        runAction(ke::Sequence::create(ke::DelayTime::create(seconds),
                                       ke::CallFunc::create([this, then] { (this->*then)(); })));
    };
    if (winMoney == 0 && scatter) {
        SoundManager::playEffect(EFFECT_777WIN, false);
        showFreeSpinFromTitle();
        later(SIGN_TIME_WIN, &LineLayer::showResultTitleOver);
    } else if (winMoney > 0 && scatter) {
        SoundManager::playEffect(EFFECT_777WIN, false);
        showWinMoneyFromTitle(winMoney);
        later(SIGN_TIME_WIN, &LineLayer::showFreeSpinFromTitle);
        later(SIGN_TIME_BOTH, &LineLayer::showResultTitleOver);
    } else if (winMoney > 0) {
        SoundManager::playEffect(EFFECT_777WIN, false);
        showWinMoneyFromTitle(winMoney);
        later(SIGN_TIME_WIN, &LineLayer::showResultTitleOver);
    } else {
        showNothingFromTitle();
        later(SIGN_TIME_NOTHING, &LineLayer::showResultTitleOver);
    }
}

void LineLayer::showWinMoneyFromTitle(int amount) {
    spriteFreeSpin->setVisible(false);
    spriteWin->setVisible(true);
    spriteLight->stopAllActions();
    // Two actions share the lamp: an endless flashing and a timer that ends it. At 0.1 s each way,
    // the 1 s of kLampFlashTime gives five flashes.
    spriteLight->runAction(ke::RepeatForever::create(
        ke::Sequence::create(ke::FadeOut::create(kLampFlashStep), ke::FadeIn::create(kLampFlashStep))));
    spriteLight->runAction(ke::Sequence::create(ke::DelayTime::create(kLampFlashTime),
                                                ke::CallFunc::create([this] { spriteLightShowOver(); })));
    labelWinMoney->setString(std::to_string(amount));
    labelWinMoney->setVisible(true);
}

void LineLayer::showFreeSpinFromTitle() {
    spriteWin->setVisible(false);
    labelWinMoney->setVisible(false);
    spriteFreeSpin->setVisible(true);
    updateFreeLabel();
    // Automatic play only while spins remain: a cancel pressed while the win sign showed has forfeited them.
    if (autoTime > 0) {
        switchAutoFunction(true);
    }
    // Also removes a timer left from the win sign, which could otherwise cut the red flashing
    // short.
    spriteLight->stopAllActions();
    spriteLight->runAction(ke::RepeatForever::create(ke::Sequence::create(
        ke::TintTo::create(kLampFlashStep, kLampFreeSpinColor.r, kLampFreeSpinColor.g, kLampFreeSpinColor.b),
        ke::TintTo::create(kLampFlashStep, lightColor.r, lightColor.g, lightColor.b))));
    spriteLight->runAction(ke::Sequence::create(ke::DelayTime::create(kLampFlashTime),
                                                ke::CallFunc::create([this] { spriteLightShowOver(); })));
}

void LineLayer::showNothingFromTitle() {
    spriteWin->setVisible(false);
    labelWinMoney->setVisible(false);
    spriteFreeSpin->setVisible(false);
}

void LineLayer::runLampPulse() {
    spriteLight->runAction(ke::RepeatForever::create(
        ke::Sequence::create(ke::FadeOut::create(kLampPulseOut), ke::FadeIn::create(kLampPulseIn))));
}

void LineLayer::spriteLightShowOver() {
    spriteLight->stopAllActions();
    // The tint may have been stopped on its way to red, so the colour is set back by hand before
    // the idle pulse returns.
    spriteLight->setColor(lightColor);
    runLampPulse();
}

void LineLayer::showResultTitleOver() {
    // The order matters. The next spin, started from the last call, disables the buttons again, so
    // enabling them after it would leave them live while the reels roll. And isSpinning has to be
    // false by then, or switchAutoFunction(false) would not bring them back.
    buttonFuncAble();
    isSpinning = false;
    showResultTitleOverInAutoTime();
}

// Counts down only what the spin began as. A single spin that wins 5 free ones has both flags
// false, so all 5 remain; the next spin begins as automatic and free, and its end takes both
// counters to 4.
void LineLayer::showResultTitleOverInAutoTime() {
    if (isFreeRound) {
        freeSpinCount += 1;
        // At 1 this was the last free spin, so the total of the series goes to the title bar and
        // is cleared for the next one.
        if (freeTime == 1) {
            freeTime = 0;
            titleLayer->insertSpinEventToTextBanner(freeSpinWin, freeSpinCount);
            freeSpinWin = 0;
            freeSpinCount = 0;
        } else if (freeTime > 1) {
            freeTime -= 1;
        }
        updateFreeLabel();
    }
    if (isAutoRound) {
        if (autoTime == 1) {
            switchAutoFunction(false);
        } else if (autoTime > 1) {
            autoTime -= 1;
            updateLabelShowAutoTime();
        }
    }
    // Both flags are cleared before the next spin because spinButtonFunc() only sets them to true:
    // a flag left standing would make the paid spin after a free series count as free.
    isAutoRound = false;
    isFreeRound = false;
    if (autoTime > 0) {
        spinButtonFunc();
    }
    ke::log("freetime is %d", freeTime);
    ke::log("autoTime is %d", autoTime);
}

void LineLayer::hideWinCongratulations() {
    BaseLayer::hideWinCongratulations();
}

// --- display ------------------------------------------------------------------------------------------

void LineLayer::showLines() {
    // Earlier flashes are stopped first, so quick presses do not pile up blinks on one line and a
    // line just taken off disappears.
    stopShowResultLines();
    for (int line = 0; line < lineCount && line < MAX_LINES; ++line) {
        ke::Sprite* sprite = lineSprites[static_cast<std::size_t>(line)].get();
        sprite->setVisible(true);
        sprite->runAction(
            ke::Sequence::create(ke::Blink::create(kLineBlinkTime, kLineBlinks), ke::Hide::create()));
    }
}

void LineLayer::updateLabelLine() {
    labelLine->setString(std::to_string(lineCount));
}

// Leaves the bet and its label alone while free spins remain. A delta of 0 only rewrites the
// label, for a caller that has set moneyBet itself.
void LineLayer::updateLabelMoneyBet(int delta) {
    if (freeTime > 0) {
        return;
    }
    moneyBet += delta;
    labelMoney->setString(std::to_string(moneyBet));
}

void LineLayer::updateLabelShowAutoTime() {
    labelShowAutoTime->setString(std::to_string(autoTime));
}

void LineLayer::updateFreeLabel() {
    if (freeTime < 1) {
        textFreeCh->setVisible(false);
        textFreeEn->setVisible(false);
        return;
    }
    LanguageHelper::showLanguagePair(textFreeCh, textFreeEn);
}

// The automatic-play and info buttons are missing from this list and from the one in
// buttonFuncDisable(), so a series can be cancelled while the reels roll. Both lists have to name
// the same buttons, or one would stay disabled.
void LineLayer::buttonFuncAble() {
    for (ke::ui::Button* button :
         {buttonMax, buttonLineMinus, buttonLinePlus, buttonMoneyMinus, buttonMoneyPlus, buttonSpin}) {
        button->setEnabled(true);
    }
}

void LineLayer::buttonFuncDisable() {
    for (ke::ui::Button* button :
         {buttonMax, buttonLineMinus, buttonLinePlus, buttonMoneyMinus, buttonMoneyPlus, buttonSpin}) {
        button->setEnabled(false);
    }
}

// --- decoration ---------------------------------------------------------------------------------------

void LineLayer::createParticleBg() {
    RandomCreator* random = RandomCreator::getInstance();
    const int batch = random->getRandomByRange(1, 3);
    // The first star of a batch keeps the chain going, so exactly one follow-up is planned however
    // many stars fly. Its flight takes 2 s, and with a drawn wait of 3 s the next batch starts
    // after 5 s.
    for (int i = 0; i < batch && i < 3; ++i) {
        const ParticleRun& run = kParticleRuns[i];
        ke::ParticleSystem* particle = ke::ParticleSystem::create(BG_PARTICLE_FILE);
        if (!particle) {
            // No description (the loader has said why): the chain keeps its beat all the same.
            if (i == 0) {
                spriteBg->runAction(ke::Sequence::create(
                    ke::DelayTime::create(run.time + static_cast<float>(random->getRandomByRange(2, 6))),
                    ke::CallFunc::create([this] { createParticleBg(); })));
            }
            continue;
        }
        particle->setPosition(particleAnchors[i]->getPosition());
        spriteBg->addChild(particle);
        auto over = ke::CallFuncN::create([this](ke::Node* node) { particleMoveOver(node); });
        if (i == 0) {
            const float wait = static_cast<float>(random->getRandomByRange(2, 6));
            // The star removes itself as the last step, since its removal ends the sequence it is
            // running.
            particle->runAction(
                ke::Sequence::create(ke::MoveBy::create(run.time, run.move), ke::DelayTime::create(wait),
                                     ke::CallFunc::create([this] { createParticleBg(); }), over));
        } else {
            particle->runAction(ke::Sequence::create(ke::MoveBy::create(run.time, run.move), over));
        }
    }
}

void LineLayer::particleMoveOver(ke::Node* particle) {
    particle->removeFromParent();
}
