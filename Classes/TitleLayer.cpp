/*
 * Builds the title bar from its layout and keeps it running when the layout lacks something: the
 * root, the options panel and the wallet text get an empty replacement, while other absent nodes
 * stay null and are tested where they are used. Money and the sound flag live in the Kobal_Sqlite
 * record; a handler changes the record, saves it and then refreshes what the bar shows. Input
 * comes by two routes: buttons call the handlers that bindButton wired in init, and the screen
 * passes its raw touches to onTouchBegan. Once the entry transition is over, a repeating timer may
 * feed invented wins to the message banner.
 */
#include "TitleLayer.h"
#include "ScreenLoader.h"

#include "ExpProgressBar.h"
#include "IAPLayer.h"
#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "PlayReminder.h"
#include "RandomCreator.h"
#include "SoundManager.h"
#include "StartMenuLayer.h"
#include "TextBanner.h"
#include "ThirdPartyManager.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <cstdio>

namespace {

const char* const kLayout = "layer/TitleBar.csb";

// Handlers take the touch phase as a plain int, so the enum value is converted once here for their
// comparisons.
constexpr int kTouchEnded = static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);

// Typical wins of the happy slot and the line slot for invented announcements, in draw order.
constexpr int kHappySlotWins[10] = {5000, 1111, 2222, 3333, 4444, 5555, 6666, 7777, 8888, 9999};
// The draw in insertMessageEventToTextBanner repeats this length as a bare 5, and 10 for the happy
// slot, so table and draw must change together.
constexpr int kLineSlotWins[5] = {500000, 400000, 300000, 200000, 100000};
constexpr int kLuckySpinWin = 10000;
constexpr int kCatWin = 888000;

// The caller supplies the quotes and the kind of node, which gives lines such as:
// layer/TitleBar.csb: no sprite "spin_banner" in the root.
void logMissing(const char* name, const char* where) {
    ke::logAt(ke::LogLevel::Warning, "game", "%s: no %s in %s", kLayout, name, where);
}

} // namespace

TitleLayer* TitleLayer::create() {
    return ke::createRef<TitleLayer>();
}

TitleLayer::~TitleLayer() = default;

// Integer division drops the rest: 9999 gives "+9999", 10000 gives "+10K" and 12999 gives "+12K".
// The longest thousands form, "+2147483K", fits the buffer easily.
std::string TitleLayer::addMoneyText(int amount) {
    char text[24];
    if (amount <= 9999) {
        std::snprintf(text, sizeof text, "+%d", amount);
    } else {
        std::snprintf(text, sizeof text, "+%dK", amount / 1000);
    }
    return text;
}

// A node of the right name but another type counts as absent, because the cast then yields null. A
// null parent returns null without a log line. Callers must therefore accept a null button.
ke::ui::Button* TitleLayer::bindButton(ke::Node* parent, const char* name,
                                       void (TitleLayer::*handler)(ke::Ref*, int)) {
    auto* button = parent ? dynamic_cast<ke::ui::Button*>(parent->getChildByName(name)) : nullptr;
    if (!button) {
        if (parent) {
            char what[64];
            std::snprintf(what, sizeof what, "button \"%s\"", name);
            logMissing(what, parent == root ? "the root" : "\"panel_option\"");
        }
        return nullptr;
    }
    // The listener keeps a bare pointer to the bar, so it must not fire after the bar is gone. It
    // also turns the phase into the int that the handlers expect.
    button->addTouchEventListener([this, handler](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
        (this->*handler)(sender, static_cast<int>(type));
    });
    return button;
}

bool TitleLayer::init() {
    if (!ke::Layer::init()) {
        return false;
    }
    isPanelShown = false;

    root = ke::CSBLoader::createNodeFromFile(kLayout);
    if (!root) {
        root = ke::Node::create(); // logged by the loader; the bar still works without its looks
    }
    // From here on root is not null. With the empty replacement the lookups below find nothing,
    // and each falls back to its own handling of an absent node.
    addChild(root);

    // Banners.
    if (auto* bg = root->getChildByName<ke::Sprite*>("message_banner")) {
        messageBanner = TextBanner::create(bg);
    } else {
        logMissing("sprite \"message_banner\"", "the root");
    }
    if (auto* bg = root->getChildByName<ke::Sprite*>("spin_banner")) {
        spinBanner = TextBanner::create(bg);
    } else {
        logMissing("sprite \"spin_banner\"", "the root");
    }

    // Options panel, closed at start.
    panelOption = root->getChildByName("panel_option");
    if (!panelOption) {
        logMissing("node \"panel_option\"", "the root");
        panelOption = ke::Node::create();
        root->addChild(panelOption);
    }
    // Scale 0 is what closed means: onTouchBegan and buttonCallBackOption read the scale itself,
    // so it has to agree with isPanelShown being false. panelOption is never null after this
    // point, and the panel methods use it untested.
    panelOption->setScale(0.f);
    spriteSoundOn = panelOption->getChildByName<ke::Sprite*>("sprite_sound_on");
    spriteSoundOff = panelOption->getChildByName<ke::Sprite*>("sprite_sound_off");
    if (!spriteSoundOn) {
        logMissing("sprite \"sprite_sound_on\"", "\"panel_option\"");
    }
    if (!spriteSoundOff) {
        logMissing("sprite \"sprite_sound_off\"", "\"panel_option\"");
    }
    // Needs both sprites looked up first. It also passes the saved flag to SoundManager, so the
    // player's choice takes effect as soon as a bar is built.
    updateSoundSpriteState();

    // Both language twins get the same handler, so whichever of the two is shown later behaves
    // alike.
    buttonSoundEn = bindButton(panelOption, "button_sound_en", &TitleLayer::buttonCallBackSound);
    buttonSoundCh = bindButton(panelOption, "button_sound_ch", &TitleLayer::buttonCallBackSound);
    buttonContactEn = bindButton(panelOption, "button_contact_en", &TitleLayer::buttonCallBackContact);
    buttonContactCh = bindButton(panelOption, "button_contact_ch", &TitleLayer::buttonCallBackContact);
    buttonShareEn = bindButton(panelOption, "button_share_en", &TitleLayer::buttonCallBackShare);
    buttonShareCh = bindButton(panelOption, "button_share_ch", &TitleLayer::buttonCallBackShare);
    buttonMainMenuEn = bindButton(panelOption, "button_mainmenu_en", &TitleLayer::buttonCallBackMainMenu);
    buttonMainMenuCh = bindButton(panelOption, "button_mainmenu_ch", &TitleLayer::buttonCallBackMainMenu);
    buttonOptions = bindButton(root, "button_options", &TitleLayer::buttonCallBackOption);
    buttonReminder = bindButton(panelOption, "button_reminder", &TitleLayer::buttonCallBackReminder);
    // Must follow the binding of buttonReminder, since the caption is looked up as a child of that
    // button.
    updateReminderCaption();
    buttonBuyCoins = bindButton(root, "button_buycoins", &TitleLayer::buttonCallBackBuyCoins);
    textBuyCh = root->getChildByName("text_buy_ch");
    textBuyEn = root->getChildByName("text_buy_en");
    if (!textBuyCh) {
        logMissing("node \"text_buy_ch\"", "the root");
    }
    if (!textBuyEn) {
        logMissing("node \"text_buy_en\"", "the root");
    }

    // Wallet.
    labelShowCoins = root->getChildByName<ke::ui::Text*>("label_showCoins");
    if (!labelShowCoins) {
        logMissing("text \"label_showCoins\"", "the root");
        labelShowCoins = ke::ui::Text::create("", "Arail", 30); // keeps the wallet's rules running unseen
        labelShowCoins->setVisible(false);
        root->addChild(labelShowCoins);
    }
    // Fill in the wallet before labelAddMoney is placed, because that position is worked out from
    // the wallet's width.
    updateLabelMoney();

    labelAddMoney = ke::Label::createWithSystemFont("+100", "Arail", 26);
    labelAddMoney->setColor(ke::Color3B::GREEN);
    // Anchored at its left edge, the text grows to the right, away from the wallet. With the
    // wallet at x 100 and 80 wide, it starts at 100 + 80 + 5 = 185.
    labelAddMoney->setAnchorPoint(ke::Vec2(0.f, 0.5f));
    labelAddMoney->setOpacity(0);
    labelAddMoney->setPosition(labelShowCoins->getPosition() +
                               ke::Vec2(labelShowCoins->getContentSize().width + 5.f, 2.f));
    // The label is a child of the bar but borrows a position from root's space, so the two line up
    // as long as root is neither moved nor scaled.
    addChild(labelAddMoney, ADD_MONEY_Z_ORDER);

    // Experience bar.
    expBar = ExpProgressBar::create();
    // Without a bar, updateLabelExp does nothing. Without "position_bar" the bar is still added,
    // at its default position.
    if (expBar) {
        if (ke::Node* place = root->getChildByName("position_bar")) {
            expBar->setPosition(place->getPosition());
        } else {
            logMissing("node \"position_bar\"", "the root");
        }
        addChild(expBar);
    }
    updateLabelExp(0);

    // Language: the captions of one language show, their twins hide (the main-menu pair waits for
    // setIsInMainMenu).
    LanguageHelper::showLanguagePair(buttonSoundCh, buttonSoundEn);
    LanguageHelper::showLanguagePair(buttonContactCh, buttonContactEn);
    LanguageHelper::showLanguagePair(buttonShareCh, buttonShareEn);
    LanguageHelper::showLanguagePair(textBuyCh, textBuyEn);
    LanguageHelper::showTwin(buttonMainMenuEn, false);
    LanguageHelper::showTwin(buttonMainMenuCh, false);
    return true;
}

void TitleLayer::onEnterTransitionDidFinish() {
    ke::Layer::onEnterTransitionDidFinish();
    // The wallet may have changed since this bar was built: the screen before pays what it still owed
    // (a level reward whose pop-up never came) as it leaves, after the new screen was made.
    updateLabelMoney();
    // Started here and not in init, so the timer invents no wins while the screen is still in
    // transition.
    schedule(&TitleLayer::updateMessageOutLogic, MESSAGE_INTERVAL);
}

// After init the contact pair is shown and the main-menu pair hidden, which is already the lobby's
// state. A machine's screen has to pass false to get its way back.
void TitleLayer::setIsInMainMenu(bool inMainMenu) {
    // The pair that is not offered hides in both languages.
    if (inMainMenu) {
        LanguageHelper::showTwin(buttonMainMenuEn, false);
        LanguageHelper::showTwin(buttonMainMenuCh, false);
        LanguageHelper::showLanguagePair(buttonContactCh, buttonContactEn);
    } else {
        LanguageHelper::showTwin(buttonContactEn, false);
        LanguageHelper::showTwin(buttonContactCh, false);
        LanguageHelper::showLanguagePair(buttonMainMenuCh, buttonMainMenuEn);
    }
}

void TitleLayer::updateLabelMoney() {
    // Room for the widest 32-bit value, "-2147483648", which takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", Kobal_Sqlite::getInstance()->money);
    labelShowCoins->setString(text);
}

void TitleLayer::showAddMoney(int amount) {
    // A second win within the 1 s fade would otherwise leave the earlier FadeOut running, and it
    // would go on lowering the opacity set on the next line.
    labelAddMoney->stopAllActions();
    labelAddMoney->setOpacity(255);
    labelAddMoney->setString(addMoneyText(amount));
    // Measured again on each call, because the wallet grows with its digits, as from 999 to 1000.
    // Call updateLabelMoney first when the amount has changed, or the gap is taken from the old
    // text.
    labelAddMoney->setPosition(labelShowCoins->getPosition() +
                               ke::Vec2(labelShowCoins->getContentSize().width + 5.f, 2.f));
    labelAddMoney->runAction(ke::FadeOut::create(1.0f));
}

void TitleLayer::showNotEnoughMoney() {
    SoundManager::playEffect(EFFECT_MONEY_RUNOUT, false);
    // Stopping a running pulse can leave the wallet between 1.0 and 1.2 in scale and also cancels
    // its closing callback, so scale and colour are set afresh before the new pulse.
    labelShowCoins->stopAllActions();
    labelShowCoins->setScale(1.0f);
    labelShowCoins->setColor(ke::Color3B::RED);
    ke::FiniteTimeAction* pulse =
        ke::Sequence::create(ke::ScaleTo::create(0.2f, 1.2f), ke::ScaleTo::create(0.2f, 1.0f));
    // Two pulses of 0.2 + 0.2 s take 0.8 s in all; then the callback ends the red.
    labelShowCoins->runAction(ke::Sequence::create(
        ke::Repeat::create(pulse, 2), ke::CallFunc::create([this] { showNotEnoughMoneyOver(); })));
}

void TitleLayer::showNotEnoughMoneyOver() {
    // White is taken as the wallet's normal colour, whatever colour the layout gave it.
    labelShowCoins->setColor(ke::Color3B::WHITE);
}

void TitleLayer::updateLabelExp(int exp) {
    if (expBar) {
        expBar->updateBar(exp);
    }
}

void TitleLayer::insertMessageEventToTextBanner(int win, const char* gameName, const char* playerName) {
    if (messageBanner) {
        // The banner takes the player first and the game last, the reverse of this method's own
        // order.
        messageBanner->insertMessageEvent(playerName, win, gameName);
    }
}

void TitleLayer::insertMessageEventToTextBanner(gift_game game) {
    const char* name = LanguageHelper::isChinese() ? game.nameCh : game.nameEn;
    RandomCreator* random = RandomCreator::getInstance();
    int amount = 0;
    switch (game.kind) {
    case GAME_HAPPYSLOT:
        amount = kHappySlotWins[random->getRandomByRange(10)];
        break;
    case GAME_LUCKYSPIN:
        amount = kLuckySpinWin;
        break;
    case GAME_CAT:
        amount = kCatWin;
        break;
    case GAME_LINE:
        amount = kLineSlotWins[random->getRandomByRange(5)];
        break;
    // A kind without a typical win is still announced, with an amount of 0.
    default:
        amount = 0;
        break;
    }
    insertMessageEventToTextBanner(amount, name, nullptr);
}

void TitleLayer::insertSpinEventToTextBanner(int winCoins, int freeSpins) {
    // Both numbers must be non-zero: ten free spins that won 0 coins are not announced.
    if (winCoins != 0 && freeSpins != 0 && spinBanner) {
        spinBanner->insertSpinEvent(winCoins, freeSpins);
    }
}

void TitleLayer::updateSoundSpriteState() {
    const bool on = Kobal_Sqlite::getInstance()->isSoundOpen;
    if (spriteSoundOff) {
        spriteSoundOff->setVisible(!on);
    }
    if (spriteSoundOn) {
        spriteSoundOn->setVisible(on);
    }
    // The flag reaches SoundManager here, so code that changes isSoundOpen must call this method
    // afterwards, or sprites and sound would disagree with the record.
    SoundManager::setSoundMute(!on);
}

void TitleLayer::showPanel() {
    isPanelShown = true;
    // Overshoots to 1.1, then settles at 1.0 after 0.25 s in all. The end value matters, because
    // buttonCallBackOption compares the scale with 1.
    panelOption->runAction(
        ke::Sequence::create(ke::ScaleTo::create(0.2f, 1.1f), ke::ScaleTo::create(0.05f, 1.0f)));
}

void TitleLayer::hidePanel() {
    // The flag drops before the 0.18 s shrink is over, so further touches outside do not start a
    // second close.
    isPanelShown = false;
    panelOption->runAction(ke::ScaleTo::create(0.18f, 0.f));
}

void TitleLayer::updateMessageOutLogic(float /*dt*/) {
    RandomCreator* random = RandomCreator::getInstance();
    // Two draws out of three end here. With even draws from 0 to 2, a message comes about every 3
    // x 40 = 120 s.
    if (random->getRandomByRange(3) != 0) {
        return;
    }
    // The 4 must not exceed the number of rows in gift_game_list.
    insertMessageEventToTextBanner(gift_game_list[random->getRandomByRange(4)]);
}

bool TitleLayer::onTouchBegan(ke::Touch* touch, ke::Event* /*event*/) {
    // A closed panel (scale 0) has no area on the screen, so nothing in it can be touched.
    const bool panelHasArea = panelOption->getScaleX() != 0.f && panelOption->getScaleY() != 0.f;
    if (panelHasArea && spriteSoundOn) {
        // The sprite's box is expressed in the panel's space, so the touch is converted into it; a
        // panel at scale 0 has no inverse for that. The "on" sprite's box is used in both states,
        // even while the sprite is hidden, so the same spot switches the sound off and on again.
        const ke::Vec2 inPanel = panelOption->convertToNodeSpace(touch->getLocation());
        if (spriteSoundOn->getBoundingBox().containsPoint(inPanel)) {
            Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
            record->isSoundOpen = !record->isSoundOpen;
            record->saveUserData();
            updateSoundSpriteState();
            return true;
        }
    }
    // The panel's own box, unlike the sprite's, is expressed in its parent's space, which needs a
    // second conversion.
    ke::Node* panelParent = panelOption->getParent();
    const ke::Vec2 inParent =
        panelParent ? panelParent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    if (panelOption->getBoundingBox().containsPoint(inParent)) {
        return true;
    }
    if (isPanelShown) {
        hidePanel();
    }
    // Also reached when the touch has just closed the panel, so closing it does not claim the
    // touch and the screen may still use it.
    return false;
}

// The work is done when the touch begins, which leaves nothing for the moves and the end.
void TitleLayer::onTouchMoved(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void TitleLayer::onTouchEnded(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void TitleLayer::buttonCallBackOption(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // The click sounds even when the panel is moving and the press is ignored. The tests below
    // rely on the actions ending at exactly 0 or 1; a scale of 0.6 half-way matches neither.
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // Only a panel at rest answers: a press while it opens or closes does nothing.
    if (panelOption->getScaleX() == 0.f) {
        showPanel();
    } else if (panelOption->getScaleX() == 1.f) {
        hidePanel();
    }
}

void TitleLayer::buttonCallBackSound(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // Requested before the flip, so the click falls under the old setting: when the press turns
    // the sound on, SoundManager is still muted at this point.
    SoundManager::playEffect(EFFECT_BUTTON, false);
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->isSoundOpen = !record->isSoundOpen;
    record->saveUserData();
    updateSoundSpriteState();
}

void TitleLayer::buttonCallBackContact(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ThirdPartyManager::contactUs();
}

void TitleLayer::buttonCallBackShare(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ThirdPartyManager::showShare(nullptr);
}

void TitleLayer::buttonCallBackMainMenu(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    // The loader receives a function that makes the lobby, not a finished layer, so nothing is
    // built in this handler itself. The cast gives the lambda the return type ke::Node*.
    ScreenLoader::open(ScreenLoader::Screen::Lobby,
                       [] { return static_cast<ke::Node*>(StartMenuLayer::create()); });
}

void TitleLayer::buttonCallBackBuyCoins(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    ke::Node* screen = getParent();
    if (!screen) {
        return; // a bar on no screen has nowhere to open the store
    }
    if (IAPLayer* store = IAPLayer::create()) {
        // The store becomes a sibling of the bar, so its z-order counts among the screen's
        // children and it is not tied to the bar's own position.
        screen->addChild(store, STORE_Z_ORDER);
    }
}

void TitleLayer::buttonCallBackReminder(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    SoundManager::playEffect(EFFECT_BUTTON, false);
    PlayReminder* reminder = PlayReminder::getInstance();
    // Store the next choice before refreshing, since updateReminderCaption reads the interval back
    // from PlayReminder.
    reminder->setIntervalMinutes(reminder->nextChoice());
    updateReminderCaption();
}

void TitleLayer::updateReminderCaption() {
    // The caption is a child named "text" inside the button. If either is absent the method
    // returns quietly, and the setting itself still changes.
    auto* caption =
        buttonReminder ? dynamic_cast<ke::ui::Text*>(buttonReminder->getChildByName("text")) : nullptr;
    if (!caption) {
        return;
    }
    const int minutes = PlayReminder::getInstance()->intervalMinutes();
    // Filled in two stages: 30 goes into "reminder_every", and the result becomes the value inside
    // "reminder_caption". An interval of 0 uses "reminder_off" as that value instead.
    const std::string value = minutes == 0 ? LanguageHelper::text("reminder_off")
                                           : LanguageHelper::fillIn(LanguageHelper::text("reminder_every"),
                                                                    {{"minutes", std::to_string(minutes)}});
    caption->setString(LanguageHelper::fillIn(LanguageHelper::text("reminder_caption"), {{"value", value}}));
}
