#include "ExpProgressBar.h"

#include "BaseLayer.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "ui/Text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {
const char* const kLayout = "layer/ExpBar.csb";
}

ExpProgressBar* ExpProgressBar::create() {
    return ke::createRef<ExpProgressBar>();
}

// Level 1 needs (0 + 800 + 0) x 10 = 8000 and level 2 needs (1 + 800 + 800) x 10 = 16010. Level 0
// gives -10, so callers check for a positive need before dividing by it or completing a level.
int ExpProgressBar::getLevelUpTotalExp(int level) {
    // Exact in 32 bits up to level 599; a level beyond (a damaged record) is held at the int range.
    // Past |n| = 100000 the value is far outside the int range either way; the bound keeps the cube in 64
    // bits.
    const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(level) - 1, -100000, 100000);
    const int64_t cube = n * n * n;
    const int64_t total = (cube + 800 + 800 * n) * 10;
    return static_cast<int>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int ExpProgressBar::getLevelUpMoney(int level) {
    // 50 L + 50, worked out in 64 bits and held within the int range for any level.
    const int64_t reward = 100 * static_cast<int64_t>(level) + 50 * (1 - static_cast<int64_t>(level));
    return static_cast<int>(std::clamp<int64_t>(reward, INT32_MIN, INT32_MAX));
}

bool ExpProgressBar::init() {
    if (!ke::Node::init()) {
        return false;
    }
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The level on display, kept apart from the record's because it rises only as each segment
    // finishes.
    showLevel = record->expLevel;
    levelUpMoney = 0;

    ke::Node* root = ke::CSBLoader::createNodeWithTimeLineFromFile(kLayout, true);
    if (root) {
        addChild(root);
        barBg = root->getChildByName("bar_bg");
        barLine = root->getChildByName<ke::Sprite*>("bar_line");
        barLight = root->getChildByName<ke::Sprite*>("bar_light");
        labelExp = root->getChildByName<ke::ui::Text*>("label_exp");
    }
    if (!barBg) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"bar_bg\"", kLayout);
    }
    if (!barLine) {
        // The fill is what the segments animate: keep an invisible one so the bar's rules still run.
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no sprite \"bar_line\"; the bar shows no fill",
                  kLayout);
        // After this, barLine is never null, so the rest of the class uses it unchecked; barLight
        // and labelExp may be null and are tested at each use.
        barLine = ke::Sprite::create();
        barLine->setVisible(false);
        addChild(barLine);
    }
    if (!barLight) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no sprite \"bar_light\"; the fill has no glow",
                  kLayout);
    } else {
        barLight->setVisible(false);
    }
    if (!labelExp) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no text \"label_exp\"; the level is not shown",
                  kLayout);
    }

    int need = getLevelUpTotalExp(record->expLevel);
    barLine->setScaleX(need > 0 ? static_cast<float>(record->currentExp) / static_cast<float>(need) : 0.f);
    updateShowLabel();
    return true;
}

void ExpProgressBar::updateShowLabel() {
    if (!labelExp) {
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", showLevel);
    labelExp->setString(text);
}

void ExpProgressBar::updateBar(int exp) {
    if (exp == 0) {
        return;
    }
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const bool wasPlaying = !eventQueue.empty();

    // In 64 bits, and within the levels the formula can pay (the record is read into them): the top level
    // is never completed, its bar stays one point short of full.
    const int top = Kobal_Sqlite::maxLevel();
    int64_t total = std::max<int64_t>(0, static_cast<int64_t>(record->currentExp) + exp);
    int level = std::clamp(record->expLevel, 1, top);
    int need = getLevelUpTotalExp(level);
    float from = barLine->getScaleX();
    while (level < top && total >= need) {
        eventQueue.push_back(std::make_unique<event_struct>(event_struct{from, 1.0f, 1, level}));
        total -= need;
        ++level;
        from = 0.f;
        need = getLevelUpTotalExp(level);
    }
    if (total >= need) {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "ExpProgressBar: level %d is the highest, its experience is held at %d", level, need - 1);
        total = need - 1;
    }
    float to = need > 0 ? static_cast<float>(total) / static_cast<float>(need) : 0.f;
    eventQueue.push_back(std::make_unique<event_struct>(event_struct{from, to, 0, level}));

    record->expLevel = level;
    record->currentExp = static_cast<int>(total);
    record->saveUserData();

    if (barLight) {
        barLight->setVisible(true);
    }
    schedule(&ExpProgressBar::updateBarLogic);
    if (!wasPlaying) {
        excuEvent();
    }
}

void ExpProgressBar::excuEvent() {
    if (eventQueue.empty()) {
        levelUpMoney = 0;
        if (barLight) {
            barLight->setVisible(false);
        }
        unschedule(&ExpProgressBar::updateBarLogic);
        return;
    }
    const event_struct& e = *eventQueue.front();
    barLine->setScaleX(e.fromScale);
    // No distance means no action to wait for, so the segment is finished directly.
    if (e.fromScale == e.toScale) {
        excuEventOver();
        return;
    }
    // The duration in seconds equals the distance in scale, so a full bar takes 1 s and shorter
    // stretches move at the same speed.
    barLine->runAction(
        ke::Sequence::create(ke::ScaleTo::create(e.toScale - e.fromScale, e.toScale, barLine->getScaleY()),
                             ke::CallFunc::create([this] { excuEventOver(); })));
}

void ExpProgressBar::excuEventOver() {
    if (eventQueue.empty()) {
        return;
    }
    // A copy, because pop_front destroys the queued segment while its levelAdd is still needed
    // below.
    const event_struct e = *eventQueue.front();
    showLevel += e.levelAdd;
    updateShowLabel();
    if (e.levelAdd > 0) {
        barLine->setScaleX(0.f);
        levelUpMoney += getLevelUpMoney(e.level);
    }
    eventQueue.pop_front();

    // Waits for the last level segment of a run, so completing levels 1 and 2 in one gain opens a
    // single pop-up for 100 + 150 = 250 coins.
    if (e.levelAdd > 0 && !eventQueue.empty() && eventQueue.front()->levelAdd == 0) {
        ke::Node* screen = findScreen();
        LevelUpLayer* popup = LevelUpLayer::create(levelUpMoney);
        if (screen && popup) {
            screen->addChild(popup, LEVEL_UP_Z_ORDER);
        } else {
            ke::logAt(ke::LogLevel::Warning, "game",
                      "ExpProgressBar: no screen to show the level-up pop-up of %d coins on", levelUpMoney);
        }
        levelUpMoney = 0;
    }
    excuEvent();
}

void ExpProgressBar::updateBarLogic(float /*dt*/) {
    if (barLight) {
        // The bounding box includes the scale, so its width follows the fill as it grows.
        barLight->setPosition(barLine->getBoundingBox().size.width, 0.f);
    }
}

void ExpProgressBar::onExit() {
    ke::Node::onExit();
    // A segment leaves the queue only when it is finished, at which point its reward has moved to
    // levelUpMoney. The sum and the queue therefore never hold the same reward twice.
    if (!eventQueue.empty()) {
        ke::log("remove undo events in ExpProgressBar =========");
        unschedule(&ExpProgressBar::updateBarLogic);
        barLine->stopAllActions();
        // The levels were saved when they were earned; their rewards were still to come with a pop-up
        // that will never open now. Pay them here, so leaving the screen mid-fill costs the player nothing.
        int64_t unpaid = levelUpMoney;
        for (const auto& e : eventQueue) {
            if (e->levelAdd > 0) {
                unpaid += getLevelUpMoney(e->level);
            }
        }
        eventQueue.clear();
        levelUpMoney = 0;
        if (unpaid > 0) {
            ke::log("ExpProgressBar: left before the level-up pop-up, its %lld coins are paid",
                    static_cast<long long>(unpaid));
            BaseLayer::creditMoney(nullptr, unpaid); // the screen is going: no title bar to animate
        }
    }
}

ke::Node* ExpProgressBar::findScreen() const {
    // The pop-up goes on the grandparent, so the bar must sit exactly two levels below the screen.
    return getParent() ? getParent()->getParent() : nullptr;
}
