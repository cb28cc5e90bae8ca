// The lobby ("layer/StartMenuLayer.csb"): the title bar in its lobby form, the carousel of machines, the
// buy-coins and free-coins buttons, and the timed bonus — a countdown clock and a coin that rises into
// view when the countdown reaches zero and pays the next step of the ladder when touched (100, 200, 400,
// 800 coins after 30, 90, 150, 210 s, then 1000 every 270 s until a new day restarts it).
//
// On entering, a player still holding the default name gets the first-run guide and name input first; the
// lobby then waits (no music, no countdown, no back key, no daily check) until the name is confirmed.
// Otherwise, and afterwards, it plays its music, counts the bonus down once a second, takes the back key
// (save and end the game) and runs the daily calendar check, opening the daily bonus when it is due.
//
// The coin's state is its tag: COIN_READY (11) up at y 130, collectable; COIN_WAITING (12) while the
// countdown runs, where the layout or the last move put it (y 10 after a collection).
#pragma once

#include "BaseLayer.h"

#include <string>

namespace ke {
class Event;
class Ref;
class Touch;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace ke

class StartMenuGameButtonLayer;

class StartMenuLayer : public BaseLayer {
public:
    static StartMenuLayer* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    const char* getTypeName() const override { return "StartMenuLayer"; }

    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void onTouchMoved(ke::Touch* touch, ke::Event* event) override;
    void onTouchEnded(ke::Touch* touch, ke::Event* event) override;

    void buttonCallBackBuy(ke::Ref* sender, int type);
    void buttonCallBackGift(ke::Ref* sender, int type);
    // The countdown tick, every 1 s.
    void updateDailyBonusLogic(float dt);
    // Writes the countdown into the clock.
    void updateLabelDailyBonus();
    // Pays the ladder's current step and starts the next countdown.
    void dailyBonusLevelUp();
    void showDailyBonusMoneyInScreenOver(ke::Node* label);
    void showGiftLayer();
    void showNameInputLayer();
    // The name input has finished: the lobby starts as on any other entry.
    void removeNameInputLayer();
    void keyClickCallBackPress(int code);
    void keyClickCallBackRelease(int code);

    // The clock's text for a countdown: "%02d:%02d:%02d", hours taken modulo 100.
    static std::string countdownText(int seconds);

    static constexpr const char* DEFAULT_NAME = "kobal_default_name";
    static constexpr int COIN_READY = 11;
    static constexpr int COIN_WAITING = 12;
    static constexpr float COIN_UP_Y = 130.f;
    static constexpr float COIN_DOWN_Y = 10.f;
    static constexpr float COIN_MOVE_TIME = 0.5f;
    static constexpr int LAST_BONUS_LEVEL = 4;
    static constexpr int CAROUSEL_Z_ORDER = 0;
    static constexpr int LAYOUT_Z_ORDER = 2;
    static constexpr int GIFT_Z_ORDER = 3;
    static constexpr int NAME_INPUT_Z_ORDER = 3;
    static constexpr int REWARD_Z_ORDER = 3;
    static constexpr int DAILY_BONUS_Z_ORDER = 5;
    static constexpr int STORE_Z_ORDER = 5;
    static constexpr int PARTICLE_Z_ORDER = 3;

    ke::ui::Button* buttonBuy = nullptr;
    ke::ui::Button* buttonGift = nullptr;
    StartMenuGameButtonLayer* gameButtonLayer = nullptr;
    ke::Node* layoutRoot = nullptr;
    ke::ui::Text* textTime = nullptr;
    ke::Node* bonusCoin = nullptr;

    // The lobby has started (music, countdown, back key, daily check), which it does once.
    bool isLobbyStarted() const { return lobbyStarted; }

private:
    // Steps 3 to 6 of the entry: back key, countdown, music, daily check.
    void startLobby();

    bool lobbyStarted = false;
};
