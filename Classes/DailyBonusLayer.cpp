/*
 * Builds the seven-day calendar and pays the day's coins through one timed chain. init makes the
 * boxes and leaves behind the two things a press needs, spriteAccepted and todayBox_. A press runs
 * buttonCallBackGet, whose action sequence calls showGetOver to pay and then closeDailyBonus to
 * remove the layer. The day index and the collected flag live in the Kobal_Sqlite record, read
 * while building and again at payment, so the record, not the display, decides whether coins are
 * paid.
 */
#include "DailyBonusLayer.h"

#include "BaseLayer.h"
#include "GameData.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "SoundManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <cstdio>

namespace {

constexpr int kTouchEnded = 2;

// A null parent gives null as well, so one missing node makes the lookups below it fail and log
// instead of crashing.
ke::Node* findChild(ke::Node* parent, const char* name, const char* where) {
    ke::Node* node = parent ? parent->getChildByName(name) : nullptr;
    if (!node) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no node \"%s\" in %s", DailyBonusLayer::LAYOUT, name,
                  where);
    }
    return node;
}

} // namespace

DailyBonusLayer* DailyBonusLayer::create() {
    return ke::createRef<DailyBonusLayer>();
}

// The result is used as an index into daily_bonus_list, so the range check keeps the payment
// inside the table; the record itself is not corrected.
int DailyBonusLayer::todayIndex() {
    const int index = Kobal_Sqlite::getInstance()->currentDailyBonusIndex;
    if (index < 0 || index >= DAYS) {
        ke::log("DailyBonusLayer: day index %d is no day of the calendar; the first day is shown", index);
        return 0;
    }
    return index;
}

bool DailyBonusLayer::init() {
    if (!PopLayer::init()) {
        return false;
    }
    ke::Node* root = ke::CSBLoader::createNodeFromFile(LAYOUT);
    if (!root) {
        return false; // the loader has said why; a calendar that cannot be collected is not opened
    }
    addChild(root);

    ke::Node* panel = findChild(root, "bg_dailybonus_panel", "the root");
    buttonGet = dynamic_cast<ke::ui::Button*>(findChild(panel, "button_get", "\"bg_dailybonus_panel\""));
    // Also covers a missing panel: its button lookup gives null, so past this check panel can be
    // used without a test of its own.
    if (!PopLayer::hasWayOut(buttonGet, LAYOUT, "get button")) {
        return false; // collecting is the only way out
    }
    panel->setScale(0.f);
    panel->runAction(ke::Sequence::create(ke::DelayTime::create(OPEN_DELAY), PopLayer::createPopIn()));

    ke::Node* titleEn = findChild(panel, "title_en", "\"bg_dailybonus_panel\"");
    ke::Node* titleCh = findChild(panel, "title_ch", "\"bg_dailybonus_panel\"");
    buttonGet->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        buttonCallBackGet(sender, static_cast<int>(type));
    });
    ke::Node* textGetEn = findChild(buttonGet, "text_get_en", "\"button_get\"");
    ke::Node* textGetCh = findChild(buttonGet, "text_get_ch", "\"button_get\"");

    const Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const int index = todayIndex();
    const std::string stamp = LanguageHelper::imagePath(STAMP_STEM);
    for (int i = 0; i < DAYS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "content_container_%d", i);
        ke::Node* box = findChild(panel, name, "\"bg_dailybonus_panel\"");
        if (!box) {
            continue;
        }
        char amount[16];
        std::snprintf(amount, sizeof amount, "%d", daily_bonus_list[i]);
        ke::Label* label = ke::Label::createWithBMFont(AMOUNT_FONT, amount);
        label->setPosition(0.f, 0.f);
        label->setScale(AMOUNT_SCALE);
        box->addChild(label);
        // With index 2, boxes 0, 1 and 2 get a stamp and 3 to 6 only their amount. Stamps are made
        // in day order, so spriteAccepted ends on box 2's.
        if (i <= index) {
            ke::Sprite* accepted = ke::Sprite::create(stamp);
            if (!accepted) {
                continue; // the loader has said why
            }
            box->addChild(accepted);
            spriteAccepted = accepted;
            // When today's bonus is already collected, the stamp stays visible and todayBox_ stays
            // null, so nothing pulses.
            if (i == index && !record->isDailyBonusGet) {
                accepted->setVisible(false); // today's, until it is collected
                todayBox_ = box;
                box->runAction(ke::RepeatForever::create(ke::Sequence::create(
                    ke::ScaleTo::create(0.5f, TODAY_PULSE), ke::ScaleTo::create(0.5f, 1.f))));
            }
        }
    }

    LanguageHelper::showLanguagePair(titleCh, titleEn);
    LanguageHelper::showLanguagePair(textGetCh, textGetEn);
    LanguageHelper::showLanguageSubtree(panel); // the layout's other captions (the days' names)
    return true;
}

void DailyBonusLayer::buttonCallBackGet(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded || collecting_) {
        return;
    }
    collecting_ = true;
    SoundManager::playEffect(EFFECT_BUTTON, false);
    buttonGet->setEnabled(false); // the bonus cannot be collected twice
    if (todayBox_) {
        todayBox_->stopAllActions(); // today's box stops beckoning and takes the stamp at its own size
        todayBox_->setScale(1.f);
    }
    // Both calls go into just one of the two sequences below: the coins are paid 0.25 s after the
    // press and the layer goes 0.8 s later, 1.05 s in all.
    auto* over = ke::CallFunc::create([this] { showGetOver(); });
    auto* close = ke::CallFunc::create([this] { closeDailyBonus(); });
    if (spriteAccepted) {
        spriteAccepted->setVisible(true);
        spriteAccepted->setScale(STAMP_SCALE);
        spriteAccepted->runAction(ke::Sequence::create(ke::ScaleTo::create(STAMP_TIME, 1.0f), over,
                                                       ke::DelayTime::create(CLOSE_DELAY), close));
    } else {
        // No stamp to slam (its picture is missing): the payment and the closing keep their times.
        runAction(ke::Sequence::create(ke::DelayTime::create(STAMP_TIME), over,
                                       ke::DelayTime::create(CLOSE_DELAY), close));
    }
}

void DailyBonusLayer::showGetOver() {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    if (!paid_ && !record->isDailyBonusGet) {
        const int coins = daily_bonus_list[todayIndex()];
        // Set before creditMoney, because that call saves the record: the flag and the coins are
        // then stored together, and a reopened calendar finds the day collected.
        record->isDailyBonusGet = true;
        // The cast gives null for a parent that is no BaseLayer, the same value ExpProgressBar
        // passes when there is no title bar to animate.
        BaseLayer::creditMoney(dynamic_cast<BaseLayer*>(getParent()), coins); // saves the record
    } else if (!paid_) {
        ke::log("DailyBonusLayer: today's bonus was already collected; nothing is paid");
    }
    paid_ = true;
    SoundManager::playEffect(EFFECT_GAIZHANG, false);
}

void DailyBonusLayer::closeDailyBonus() {
    removeFromParent();
}
