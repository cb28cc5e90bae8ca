/*
 * Builds the reminder from its layout, fills it with the figures PlayReminder holds at that
 * moment, and wires the two buttons. Opening fails before anything is attached if the layout or a
 * button is missing, while a missing text is only logged. Keeping on removes the layer, and
 * onExit() then tells PlayReminder that the reminder is gone; stopping saves first and ends the
 * game after.
 */
#include "ReminderLayer.h"

#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "PlayReminder.h"
#include "SoundManager.h"
#include "base/Log.h"
#include "layout/CSBLoader.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

// The listeners cast the widget's event type to int and the callbacks compare it with this, so the
// two numberings have to agree.
constexpr int kTouchEnded = 2;

// A text of the layout at `where` (its path, for the log).
void setText(ke::Node* parent, const char* where, const char* name, const std::string& text) {
    // A null parent, a missing child and a child of another type all end up as null here.
    auto* label = parent ? dynamic_cast<ke::ui::Text*>(parent->getChildByName(name)) : nullptr;
    if (!label) {
        ke::logAt(ke::LogLevel::Warning, "game", "%s: no text \"%s/%s\"", ReminderLayer::LAYOUT, where, name);
        return;
    }
    label->setString(text);
}

} // namespace

ReminderLayer* ReminderLayer::create() {
    return ke::createRef<ReminderLayer>();
}

bool ReminderLayer::init() {
    if (!PopLayer::init()) {
        return false;
    }
    ke::Node* root = ke::CSBLoader::createNodeFromFile(LAYOUT);
    if (!root) {
        return false; // the loader has said why
    }
    ke::Node* container = root->getChildByName("container");
    // Without a container both buttons stay null, so the one check below covers that case too.
    auto* keep =
        container ? dynamic_cast<ke::ui::Button*>(container->getChildByName("button_keep")) : nullptr;
    auto* stop =
        container ? dynamic_cast<ke::ui::Button*>(container->getChildByName("button_stop")) : nullptr;
    if (!keep || !stop) {
        ke::logAt(
            ke::LogLevel::Warning, "game",
            "%s: no buttons \"container/button_keep\" and \"container/button_stop\"; the reminder is not "
            "opened",
            LAYOUT);
        return false; // no way out
    }
    addChild(root);

    PlayReminder* reminder = PlayReminder::getInstance();
    setText(container, "container", "text_title", LanguageHelper::text("reminder_title"));
    // The figures are read once, here, and do not move on while the pop-up is open.
    setText(container, "container", "text_played",
            LanguageHelper::fillIn(LanguageHelper::text("reminder_played"),
                                   {{"time", playedText(reminder->playedSeconds())}}));
    setText(container, "container", "text_staked",
            LanguageHelper::fillIn(LanguageHelper::text("reminder_staked"),
                                   {{"coins", coinsText(reminder->stakedCoins())}}));
    setText(container, "container", "text_won",
            LanguageHelper::fillIn(LanguageHelper::text("reminder_won"),
                                   {{"coins", coinsText(reminder->wonCoins())}}));
    setText(keep, "container/button_keep", "text", LanguageHelper::text("reminder_keep"));
    setText(stop, "container/button_stop", "text", LanguageHelper::text("reminder_stop"));

    keep->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        buttonCallBackKeep(sender, static_cast<int>(type));
    });
    stop->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        buttonCallBackStop(sender, static_cast<int>(type));
    });
    // Only the container is scaled, so the veil covers the screen at full size from the start.
    PopLayer::popIn(container);
    return true;
}

// Reporting here rather than in the keep button's callback covers every way the layer can leave
// the scene.
void ReminderLayer::onExit() {
    PopLayer::onExit();
    PlayReminder::getInstance()->reminderClosed();
}

void ReminderLayer::buttonCallBackKeep(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // This may drop the last reference to the layer, so nothing after it may use a member.
    removeFromParent();
}

void ReminderLayer::buttonCallBackStop(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ke::log("ReminderLayer: stop, saving and ending the game");
    Kobal_Sqlite::getInstance()->saveUserData();
    ke::Director::getInstance()->end();
}

std::string ReminderLayer::playedText(double seconds) {
    // Whole minutes come first and hours are split off them: 3725 s gives 62 minutes, then 62 / 60
    // = 1 and 62 % 60 = 2, shown as "1" and "02". Zero or negative time counts as 0 minutes.
    const long long minutes = seconds > 0 ? static_cast<long long>(seconds / 60.0) : 0;
    char h[24];
    char m[24];
    std::snprintf(h, sizeof h, "%lld", minutes / 60);
    std::snprintf(m, sizeof m, minutes >= 60 ? "%02lld" : "%lld", minutes % 60);
    if (minutes < 60) {
        return LanguageHelper::fillIn(LanguageHelper::text("reminder_time_m"), {{"m", m}});
    }
    return LanguageHelper::fillIn(LanguageHelper::text("reminder_time_hm"), {{"h", h}, {"m", m}});
}

std::string ReminderLayer::coinsText(int64_t coins) {
    std::string digits = std::to_string(coins < 0 ? 0 : coins);
    if (LanguageHelper::isChinese()) {
        return digits;
    }
    // Working from the right keeps the positions still to come valid: for 1234567 commas go in at
    // 4 and then at 1, and -2 ends the loop. Stopping at 0 keeps "123" from getting a leading
    // comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}
