/*
 * Runs a three-reel slot screen: init wires the layout's nodes and builds the reels, and the frame
 * update does the rest. A press on the spin button settles the stake, draws the digits and fixes
 * the prize at once, so the turning reels only play out a result already known. The press and the
 * frame update communicate through remainScrollDistance, where a negative value means stopped, and
 * winMoney, which holds the prize until it is paid. The reels must be built after the background
 * nodes are found, and a distance must be worked out while its reel is at rest.
 */
#include "HappySlotLayer.h"

#include "HintLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "RandomCreator.h"
#include "SoundManager.h"
#include "TitleLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "layout/CSBLoader.h"
#include "render/ClippingNode.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// The button callbacks take the event type as a plain int, so the enum value is converted once
// here for the comparison.
constexpr int kTouchEnded = static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);
constexpr int kReels = HappySlotRules::kReelCount;
constexpr int kCells = HappySlotRules::kCellCount;
constexpr float kPitch = HappySlotRules::kCellPitch;

// Window pixels more opaque than this let the digits show.
constexpr float kWindowAlphaThreshold = 0.5f;

// The idle blinking and the celebration of the lamp.
constexpr float kIdleBlinkSeconds = 2.0f;
constexpr int kIdleBlinks = 2;

// The captions the screen writes from the localization file, by node name.
struct Caption {
    const char* node;
    const char* key;
    LOCALIZATION_KIND language;
};
// Both languages share one key and differ in the node written and the language asked for. These
// nodes hang directly under the layout's root, while those of kCostCaptions are children of the
// cost sign and are looked up there.
constexpr Caption kRuleCaptions[] = {
    {"rule_en", "happyslot_rule", LOCALIZATION_EN},
    {"rule_ch", "happyslot_rule", LOCALIZATION_CH},
};
constexpr const char* kFreeSpinKey = "happyslot_free_spin";
constexpr Caption kCostCaptions[] = {
    {"cost_en", "happyslot_spin_cost", LOCALIZATION_EN},
    {"cost_ch", "happyslot_spin_cost", LOCALIZATION_CH},
};

// Writes a localized text into a label or text node; a missing key leaves the layout's text.
void writeCaption(ke::Node* node, const char* key, LOCALIZATION_KIND language) {
    // Callers pass lookup results straight in, so a node the layout lacks arrives here as null and
    // is skipped.
    if (!node) {
        return;
    }
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML(key, language);
    if (!text) {
        return;
    }
    // The layout may hold the caption as either of two unrelated text classes, so each is tried in
    // turn; a node of another type keeps what it has.
    if (auto* label = dynamic_cast<ke::Label*>(node)) {
        label->setString(text);
    } else if (auto* widget = dynamic_cast<ke::ui::Text*>(node)) {
        widget->setString(text);
    }
}

} // namespace

HappySlotLayer* HappySlotLayer::create() {
    return ke::createRef<HappySlotLayer>();
}

HappySlotLayer::~HappySlotLayer() {
    // After onExit the lines are already empty and this does nothing; it matters for a layer
    // destroyed without having been on screen.
    freeScrollContent();
}

ke::Node* HappySlotLayer::findNode(const char* name) const {
    // With no layout loaded the result is null without a log line, which avoids one warning per
    // name. Callers have to cope with null in either case.
    ke::Node* node = rootNode ? rootNode->getChildByName(name) : nullptr;
    if (rootNode && !node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\"", LAYOUT_FILE, name);
    }
    return node;
}

bool HappySlotLayer::init() {
    if (!BaseLayer::init()) {
        return false;
    }
    gameKind = GAME_HAPPYSLOT;
    winMoney = 0;
    // Zero still counts as running, because isSpinning and updateScroll treat only negative values
    // as stopped. The first frame that moves the reels therefore takes them below zero and snaps
    // them onto their cells.
    for (float& remain : remainScrollDistance) {
        remain = 0.f;
    }

    rootNode = ke::CSBLoader::createNodeFromFile(LAYOUT_FILE);
    // A missing layout does not make init fail: the node pointers stay null, and the later steps
    // that use them test for that.
    if (rootNode) {
        addChild(rootNode, LAYOUT_Z_ORDER);
    }

    lightNode = findNode("light");
    runIdleBlinking();

    // initScrollContent reads these pointers at the end of init, so they have to be filled before
    // it. A reel whose background stays null gets no cells.
    for (int r = 0; r < kReels; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "scroll_bg_%d", r);
        scrollBackgrounds[r] = findNode(name);
    }
    if (auto* info = dynamic_cast<ke::ui::Button*>(findNode("button_info"))) {
        info->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackInfo(sender, static_cast<int>(type));
        });
    }
    spinButton = dynamic_cast<ke::ui::Button*>(findNode("button_spin"));
    if (spinButton) {
        spinButton->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackSpin(sender, static_cast<int>(type));
        });
    }

    // Every "_ch" / "_en" twin of the layout in the player's language; the title's, the spin caption's and
    // the hint's are the ones the screen itself uses.
    LanguageHelper::showLanguageChildren(rootNode);
    ke::Node* titleCh = findNode("title_ch");
    LanguageHelper::showLanguagePair(titleCh, findNode("title_en"));
    LanguageHelper::showLanguagePair(findNode("text_spin_ch"), findNode("text_spin_en"));
    hintEn = findNode("hint_en");
    hintCh = findNode("hint_ch");
    costSign = findNode("ShowSpinCost");
    // Both twins are written whatever the player's language is; the showLanguagePair call further
    // down decides between them.
    writeCaption(hintEn, kFreeSpinKey, LOCALIZATION_EN);
    writeCaption(hintCh, kFreeSpinKey, LOCALIZATION_CH);
    for (const Caption& c : kRuleCaptions) {
        writeCaption(findNode(c.node), c.key, c.language);
    }
    LanguageHelper::showLanguagePair(hintCh, hintEn);
    // The Chinese title fades in over one second, then dims to 120 and to 188 with a return to
    // full after each. The sequence takes 3 seconds, runs once and ends fully opaque.
    if (titleCh && LanguageHelper::isChinese()) {
        titleCh->setOpacity(0);
        titleCh->runAction(ke::Sequence::create(ke::FadeTo::create(1.0f, 255), ke::FadeTo::create(0.5f, 120),
                                                ke::FadeTo::create(0.5f, 255), ke::FadeTo::create(0.5f, 188),
                                                ke::FadeTo::create(0.5f, 255)));
    }
    // The cost captions are children of the sign, so they are looked up in it, and its language
    // twins get a call of their own.
    if (costSign) {
        for (const Caption& c : kCostCaptions) {
            writeCaption(costSign->getChildByName(c.node), c.key, c.language);
        }
        LanguageHelper::showLanguageChildren(costSign);
    }
    // This has to follow the showLanguagePair call for the hints: updateCostSign hides both of
    // them, and choosing a language afterwards could bring one back.
    if (Kobal_Sqlite::getInstance()->isDailyBonusUsed) {
        updateCostSign();
    }

    initScrollContent();
    return true;
}

void HappySlotLayer::onEnterTransitionDidFinish() {
    BaseLayer::onEnterTransitionDidFinish();
    // The countdown ticks once a second, while updateScroll has no interval and runs each frame.
    // Both start once the transition has finished and are unscheduled in onExit.
    schedule(&HappySlotLayer::updateDailyBonusLogic, 1.0f);
    schedule(&HappySlotLayer::updateScroll);
    SoundManager::playMusic(MUSIC_DAILYBONUS1);
}

void HappySlotLayer::onExit() {
    if (isSpinning() && winMoney != 0) {
        // Left while the reels turn: the stake stays taken, the prize is only paid when the last reel stops.
        ke::log("HappySlotLayer: left in mid-spin, the prize of %d is forfeit", winMoney);
        winMoney = 0;
    }
    BaseLayer::onExit();
    // From here on the lines are empty. Methods that index fixed cells compare the line's size
    // with kCells first, so they do nothing on such a reel.
    freeScrollContent();
    ke::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    unschedule(&HappySlotLayer::updateDailyBonusLogic);
    unschedule(&HappySlotLayer::updateScroll);
    SoundManager::stopMusic();
}

void HappySlotLayer::freeScrollContent() {
    // The lines own their cell structs but not the sprites, which belong to the node tree.
    // Clearing each line after the deletes leaves no dangling pointers and lets this be called
    // repeatedly.
    for (std::vector<scroll_content_struct*>& line : scrollLines) {
        for (scroll_content_struct* cell : line) {
            delete cell;
        }
        line.clear();
    }
}

void HappySlotLayer::runIdleBlinking() {
    if (!lightNode) {
        return;
    }
    // The old action repeats for ever, so without this stop the idle blink and the celebration
    // would run on the lamp together.
    lightNode->stopAllActions();
    lightNode->runAction(
        ke::RepeatForever::create(ke::Sequence::create(ke::Blink::create(kIdleBlinkSeconds, kIdleBlinks))));
}

void HappySlotLayer::runCelebration() {
    if (!lightNode) {
        return;
    }
    lightNode->stopAllActions();
    lightNode->runAction(ke::RepeatForever::create(
        ke::Sequence::create(ke::Blink::create(1.2f, 2), ke::Blink::create(0.8f, 6))));
}

void HappySlotLayer::celebrationOver() {
    runIdleBlinking();
}

void HappySlotLayer::updateCostSign() {
    // The flag has to be set before this is called, as the spin handler does; otherwise the hints
    // stay up.
    if (!Kobal_Sqlite::getInstance()->isDailyBonusUsed) {
        return;
    }
    for (ke::Node* hint : {hintEn, hintCh}) {
        if (hint) {
            hint->setVisible(false);
        }
    }
    if (costSign) {
        costSign->setVisible(true);
    }
}

void HappySlotLayer::initScrollContent() {
    freeScrollContent();
    ke::ClippingNode* windows[kReels] = {};
    for (int r = 0; r < kReels; ++r) {
        ke::Node* bg = scrollBackgrounds[r];
        if (!bg) {
            continue;
        }
        // The clipping node is made even if its picture is missing, because the digit sprites are
        // added to it further down.
        windows[r] = ke::ClippingNode::create();
        if (ke::Sprite* window = ke::Sprite::create(REEL_WINDOW_IMAGE)) {
            window->setAnchorPoint(ke::Vec2(0.f, 0.f));
            window->setPosition(0.f, 0.f);
            // One sprite serves twice: as a child it is part of the window's content, and as the
            // stencil it sets where the digits show.
            windows[r]->addChild(window);
            windows[r]->setStencil(window);
            windows[r]->setAlphaThreshold(kWindowAlphaThreshold); // the window's rounded corners clip too
        } else {
            ke::logAt(ke::LogLevel::Warning, "game", "HappySlotLayer: no reel window \"%s\"",
                      REEL_WINDOW_IMAGE);
        }
        bg->addChild(windows[r]);
    }
    // Cells are appended in digit order, so each line starts with sprite i in cell i.
    // setScrollContentToStdPosition counts on that start.
    for (int i = 0; i < kCells; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, DIGIT_IMAGE, i);
        for (int r = 0; r < kReels; ++r) {
            ke::Node* bg = scrollBackgrounds[r];
            if (!bg) {
                continue;
            }
            ke::Sprite* sprite = ke::Sprite::create(path);
            if (!sprite) {
                // A reel without its picture still turns and pays: an empty sprite holds the digit.
                ke::logAt(ke::LogLevel::Warning, "game", "HappySlotLayer: no digit picture \"%s\"", path);
                sprite = ke::Sprite::create();
            }
            const ke::Size& size = bg->getContentSize();
            // The offset i - 1 puts cell 1 at the centre of the background: cell 0 rests 150 px
            // below it and cell 9 rests 1200 px above.
            const ke::Vec2 rest(size.width / 2.f, size.height / 2.f + static_cast<float>(i - 1) * kPitch);
            // The tag is the digit's identity from now on, since the sprite moves from cell to
            // cell and the cell index stops matching.
            sprite->setTag(i);
            sprite->setPosition(rest);
            auto* cell = new scroll_content_struct();
            cell->stdPosition = rest;
            cell->sprite = sprite;
            scrollLines[r].push_back(cell);
            windows[r]->addChild(sprite);
        }
    }
    RandomCreator* random = RandomCreator::getInstance();
    // Each reel starts on a random face for looks only; winMoney is still 0, so nothing is paid
    // for it. The loop comes last because a reel without all ten cells is left alone.
    for (int r = 0; r < kReels; ++r) {
        setScrollContentToStdPosition(random->getRandomByRange(kCells), r);
    }
}

void HappySlotLayer::setScrollContentToStdPosition(int digit, int line) {
    if (line < 0 || line >= kReels || scrollLines[line].size() != kCells) {
        return;
    }
    // Works out how many cells the reel must fall, assuming that sprite i still sits in cell i.
    // Digit 7 gives (7 + 9) % 10 = 6 cells, or 900 px, taking it from cell 7 to cell 1; digit 1
    // gives 0. The double modulo brings negative input into range, so -1 counts as 9.
    const int cells = (((digit % kCells) + kCells) % kCells + 9) % kCells;
    moveReel(line, static_cast<float>(cells) * kPitch);
}

void HappySlotLayer::moveReel(int line, float distance) {
    // Only the sprites shift; stdPosition stays fixed as the reference for the hand-over below and
    // for the final snap.
    for (scroll_content_struct* cell : scrollLines[line]) {
        cell->sprite->setPositionY(cell->sprite->getPositionY() - distance);
    }
    placeScrollContentToRightPosition(line);
}

void HappySlotLayer::placeScrollContentToRightPosition(int line) {
    if (line < 0 || line >= kReels || scrollLines[line].size() != kCells) {
        return;
    }
    std::vector<scroll_content_struct*>& cells = scrollLines[line];
    // Every pass lifts the sprite of cell 0 by one pitch relative to the others, so this ends; the bound
    // only guards against positions that are not numbers.
    for (int pass = 0; pass < 1000 && cells[0]->sprite->getPositionY() <= cells[0]->stdPosition.y - kPitch;
         ++pass) {
        // Kept aside because the loop below overwrites cell 0. After a fall of 160 px the sprite
        // of cell 9 is 160 px low, so one pitch above it is 10 px below the rest place of cell 9.
        // That is the same 10 px lag the other sprites have once they are handed on.
        ke::Sprite* moved = cells[0]->sprite;
        // The top position must be read before the hand-over, while the last cell still holds the
        // highest sprite.
        moved->setPosition(cells[kCells - 1]->sprite->getPosition() + ke::Vec2(0.f, kPitch));
        for (int k = 0; k < kCells - 1; ++k) {
            cells[k]->sprite = cells[k + 1]->sprite;
        }
        cells[kCells - 1]->sprite = moved;
    }
}

int HappySlotLayer::findSpriteInScrollLine(int digit, int line) const {
    if (line < 0 || line >= kReels) {
        return 0;
    }
    const std::vector<scroll_content_struct*>& cells = scrollLines[line];
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (cells[k]->sprite->getTag() == digit) {
            return static_cast<int>(k);
        }
    }
    // The same value as for a digit found in cell 0, so a reel without cells still gets a valid
    // distance from stopDistance.
    return 0;
}

void HappySlotLayer::replaceScrollByStd(int line) {
    SoundManager::playEffect(EFFECT_SPIN_DAILYBONUS_STOP, false);
    if (line < 0 || line >= kReels) {
        return;
    }
    // Removes the overshoot of the last pass along with any rounding gathered on the way. The
    // cells keep their sprites, so the digit shown does not change.
    for (scroll_content_struct* cell : scrollLines[line]) {
        cell->sprite->setPosition(cell->stdPosition);
    }
}

int HappySlotLayer::shownDigit(int line) const {
    if (line < 0 || line >= kReels || scrollLines[line].size() != kCells) {
        return -1;
    }
    return scrollLines[line][1]->sprite->getTag();
}

bool HappySlotLayer::isSpinning() const {
    // The comparison includes zero to match updateScroll, which stops a reel only when its
    // distance is below zero.
    return std::any_of(std::begin(remainScrollDistance), std::end(remainScrollDistance),
                       [](float remain) { return remain >= 0.f; });
}

void HappySlotLayer::buttonCallBackSpin(ke::Ref* /*sender*/, int eventType) {
    if (eventType != kTouchEnded) {
        return;
    }
    // A celebration from the previous win ends with this press, even if the spin is then refused.
    celebrationOver();

    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    int stake = 0;
    if (record->isDailyBonusUsed) {
        if (!takeMoney(HappySlotRules::kSpinCost)) {
            return; // the title bar shows that the wallet is short
        }
        stake = HappySlotRules::kSpinCost;
    } else {
        // Tested before the flag is set, so a refused spin leaves the day's free spin unused.
        if (!saveWorks(this, "the free spin")) {
            return; // its prize could not be kept
        }
        record->isDailyBonusUsed = true;
        record->saveUserData();
        updateCostSign();
    }
    SoundManager::playEffect(EFFECT_SPIN_DAILYBONUS, false);
    if (titleLayer) {
        titleLayer->updateLabelExp(HappySlotRules::kSpinExp);
    }
    // This handler does not test isSpinning itself; disabling the button keeps a second press from
    // overwriting winMoney and the distances. updateScroll enables it again.
    if (spinButton) {
        spinButton->setEnabled(false);
    }

    int digits[kReels];
    HappySlotRules::drawDigits(digits);
    winMoney = HappySlotRules::prizeOf(digits);
    ke::logAt(ke::LogLevel::Info, "game", "happy slot: stake %d, digits %d%d%d, prize %d", stake, digits[0],
              digits[1], digits[2], winMoney);
    for (int r = 0; r < kReels; ++r) {
        // The sprite is searched for because earlier spins have moved it: digit 4 need not be in
        // cell 4 any more.
        const int cell = findSpriteInScrollLine(digits[r], r);
        // For a digit in cell 4, reel 0 needs 3 cells and one turn: 450 + 1500 = 1950 px, or 1.3
        // seconds. Reels 1 and 2 would each take one second more than the reel before.
        remainScrollDistance[r] = HappySlotRules::stopDistance(r, cell);
    }
}

void HappySlotLayer::buttonCallBackInfo(ke::Ref* /*sender*/, int eventType) {
    if (eventType != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    if (HintLayer* hint = HintLayer::create(GAME_HAPPYSLOT)) {
        addChild(hint, HINT_Z_ORDER);
    }
}

void HappySlotLayer::updateDailyBonusLogic(float dt) {
    updateDailyBonus(dt);
}

void HappySlotLayer::updateScroll(float dt) {
    const float travel = dt * HappySlotRules::kReelSpeed;
    for (int r = 0; r < kReels; ++r) {
        if (remainScrollDistance[r] < 0.f) {
            continue;
        }
        // Each reel gets the full travel of the frame. At dt = 0.1 that is 150 px, run as passes
        // of 120 and 30.
        float left = travel;
        do {
            const float pass = std::min(left, MAX_PASS);
            left -= pass;
            // A reel without cells has nothing to move, but its distance still runs down, so the
            // spin ends and pays.
            if (scrollLines[r].size() == kCells) {
                moveReel(r, pass);
            }
            remainScrollDistance[r] -= pass;
            // The overshoot is below one pass, hence below one pitch, and so adds no extra
            // hand-over. The rest of the frame's travel is dropped.
            if (remainScrollDistance[r] < 0.f) {
                replaceScrollByStd(r);
                break;
            }
        } while (left > 0.f);
    }
    if (isSpinning()) {
        return;
    }
    if (winMoney != 0) {
        const int prize = winMoney;
        // Cleared before paying, because this point is reached on each idle frame and the prize
        // must be paid once.
        winMoney = 0;
        payWin(prize);
        ke::logAt(ke::LogLevel::Info, "game", "happy slot: paid %d", prize);
        switch (HappySlotRules::celebrationOf(prize)) {
        case HappySlotRules::Celebration::MegaWin:
            showWinCongratulations(prize, true);
            runCelebration();
            break;
        case HappySlotRules::Celebration::BigWin:
            showWinCongratulations(prize, false);
            runCelebration();
            break;
        case HappySlotRules::Celebration::Lamp:
            runCelebration();
            break;
        case HappySlotRules::Celebration::None:
            break;
        }
    }
    // Reached on each frame without a running reel, whether or not there was a prize, so a losing
    // spin frees the button too.
    if (spinButton) {
        spinButton->setEnabled(true);
    }
}
