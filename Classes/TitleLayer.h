// The bar at the top of every full-screen screen ("layer/TitleBar.csb").
//
// It shows the wallet with its add-money animation and the not-enough-money pulse, holds the experience
// bar and the two news banners (the message banner and the free-spin banner), opens the coin store, and
// carries the options panel: sound switch, share, contact in the lobby or the way back to the lobby
// inside a machine (setIsInMainMenu chooses), and the play-time reminder's setting. Every 40 s it may invent
// a win announcement of another player, so that the message banner looks alive.
//
// The screen hands the bar every touch: a touch on the sound sprite flips the sound, a touch inside the
// panel is taken, a touch anywhere else closes the open panel.
#pragma once

#include "GameData.h"
#include "scene/Scene.h"

#include <string>

namespace ke {
class Event;
class Label;
class Ref;
class Sprite;
class Touch;
namespace ui {
class Button;
class Text;
class Widget;
} // namespace ui
} // namespace ke

class ExpProgressBar;
class TextBanner;

class TitleLayer : public ke::Layer {
public:
    static TitleLayer* create();
    ~TitleLayer() override;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    const char* getTypeName() const override { return "TitleLayer"; }

    // Handed over by the screen.
    bool onTouchBegan(ke::Touch* touch, ke::Event* event);
    void onTouchMoved(ke::Touch* touch, ke::Event* event);
    void onTouchEnded(ke::Touch* touch, ke::Event* event);

    // true in the lobby (the panel offers contact), false in a machine (the way back to the lobby).
    void setIsInMainMenu(bool inMainMenu);
    // Shows the record's money.
    void updateLabelMoney();
    // "+amount" just right of the wallet, fading out over 1 s; amounts above 9999 in thousands ("+12K").
    void showAddMoney(int amount);
    // The wallet pulses red twice.
    void showNotEnoughMoney();
    void showNotEnoughMoneyOver();
    // Feeds experience to the bar.
    void updateLabelExp(int exp);
    // Posts a win announcement; playerName nullptr lets the banner invent a name.
    void insertMessageEventToTextBanner(int win, const char* gameName, const char* playerName);
    // The message generator's entry: a typical win of the machine, by another player.
    void insertMessageEventToTextBanner(gift_game game);
    // Reports a finished run of free spins; nothing when either number is 0.
    void insertSpinEventToTextBanner(int winCoins, int freeSpins);

    void updateSoundSpriteState();
    void showPanel();
    void hidePanel();
    void updateMessageOutLogic(float dt);

    void buttonCallBackOption(ke::Ref* sender, int type);
    void buttonCallBackSound(ke::Ref* sender, int type);
    void buttonCallBackContact(ke::Ref* sender, int type);
    void buttonCallBackShare(ke::Ref* sender, int type);
    void buttonCallBackMainMenu(ke::Ref* sender, int type);
    void buttonCallBackBuyCoins(ke::Ref* sender, int type);
    // The play-time reminder's setting: off, every 30, every 60 minutes, round and round.
    void buttonCallBackReminder(ke::Ref* sender, int type);
    void updateReminderCaption();

    // The text showAddMoney shows for an amount.
    static std::string addMoneyText(int amount);

    static constexpr float MESSAGE_INTERVAL = 40.0f;
    static constexpr int ADD_MONEY_Z_ORDER = 5;
    static constexpr int STORE_Z_ORDER = 5;

    bool isPanelShown = false;
    ke::ui::Widget* buttonOptions = nullptr;
    ke::Label* labelAddMoney = nullptr;
    TextBanner* spinBanner = nullptr;
    TextBanner* messageBanner = nullptr;
    ExpProgressBar* expBar = nullptr;
    ke::Node* panelOption = nullptr;
    ke::ui::Text* labelShowCoins = nullptr;
    ke::Sprite* spriteSoundOn = nullptr;
    ke::Sprite* spriteSoundOff = nullptr;

private:
    // A push button of the layout, wired to a handler; nullptr (logged) when the layout lacks it.
    ke::ui::Button* bindButton(ke::Node* parent, const char* name,
                               void (TitleLayer::*handler)(ke::Ref*, int));

    ke::Node* root = nullptr;
    ke::Node* textBuyCh = nullptr;
    ke::Node* textBuyEn = nullptr;
    ke::ui::Button* buttonSoundEn = nullptr;
    ke::ui::Button* buttonSoundCh = nullptr;
    ke::ui::Button* buttonContactEn = nullptr;
    ke::ui::Button* buttonContactCh = nullptr;
    ke::ui::Button* buttonShareEn = nullptr;
    ke::ui::Button* buttonShareCh = nullptr;
    ke::ui::Button* buttonMainMenuEn = nullptr;
    ke::ui::Button* buttonMainMenuCh = nullptr;
    ke::ui::Button* buttonBuyCoins = nullptr;
    ke::ui::Button* buttonReminder = nullptr;
};
