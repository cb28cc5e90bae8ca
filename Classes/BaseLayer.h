// The base of the full-screen screens: the lobby and the four machines.
//
// A screen carries the tag 111 (the host bridge finds the running screen by it) and owns its title bar at
// z 3, to which it hands every touch. While it is entered it pays out the host's coin events every frame
// and runs down the advertisement cool-down of the free-coins gift in steps of 5 s. It also keeps the
// lobby's timed-bonus countdown for the screen that calls updateDailyBonus once a second, and shows the
// big-win pop-up for 4.5 s (mega wins post a news message too). When it leaves, the textures nothing uses
// any more are freed.
//
// Every wallet change of the game goes through creditMoney and takeMoney: the record's money changed
// within 0 ... INT_MAX, the record saved, the title bar's wallet refreshed, and for a credit its add-money
// animation. Machines call them on themselves, pop-ups on their screen, the coin queue on the running one.
// No stake is taken while the record cannot be saved (saveWorks): the screen's SaveNotice says why.
//
// Derived screens zero their fields in create(), set gameKind in their initialisation and call the base
// versions of the handlers they override.
#pragma once

#include "GameData.h"
#include "scene/Scene.h"

#include <cstdint>

namespace ke {
class Event;
class EventListenerTouchOneByOne;
class Touch;
} // namespace ke

class MegaWinLayer;
class SaveNotice;
class TitleLayer;

class BaseLayer : public ke::Layer {
public:
    static constexpr int TAG = 111;
    static constexpr int TITLE_Z_ORDER = 3;
    static constexpr int MEGA_WIN_Z_ORDER = 3;
    static constexpr float AD_TOUCH_STEP = 5.0f; // seconds per step of the advertisement cool-down
    static constexpr float WIN_SHOW_TIME = 4.5f; // life of the big-win pop-up
    static constexpr int BIG_WIN_MIN = 101;      // smallest win that opens the big-win pop-up

    ~BaseLayer() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool init() override;
    virtual bool onTouchBegan(ke::Touch* touch, ke::Event* event);
    virtual void onTouchMoved(ke::Touch* touch, ke::Event* event);
    virtual void onTouchEnded(ke::Touch* touch, ke::Event* event);

    // The lobby's timed-bonus countdown, one call a second: false while bonusRemainTime is already below
    // 1; otherwise it counts one down and answers whether it has just reached 0. The caller saves.
    virtual bool updateDailyBonus(float dt);
    // One step of the advertisement cool-down (every 5 s while scheduled).
    virtual void updateAdTouchTime(float dt);
    virtual void stopUpdateAdTouchTime();
    // Starts the cool-down timer when canTouchAdRemainTime is above 0.
    virtual void continueUpdateAdTouchTime();
    // Pays out the host's queued coin events; runs every frame while the screen is entered.
    virtual void updateThirdPartyEventQueue(float dt);
    // Shows the big-win pop-up for wins above 100; a mega win also posts a news message.
    virtual void showWinCongratulations(int win, bool isMegaWin);
    virtual void hideWinCongratulations();

    // Pays `coins` into the wallet, saves, and shows the new wallet with "+coins" on the title bar. False
    // when the wallet could not take all of it (Kobal_Sqlite::addMoney: held full, or a negative credit
    // refused).
    bool creditMoney(int64_t coins);
    // The same for `screen`, which may be nullptr (no screen is running, or the paying one is leaving):
    // the wallet is still credited and saved, and the running screen's wallet label, if any, shows it,
    // with no add-money animation.
    static bool creditMoney(BaseLayer* screen, int64_t coins);
    // Takes a stake the wallet covers, saves and refreshes the wallet label. A stake it does not cover
    // changes nothing: the title bar pulses "not enough money" and the answer is false. Nor does any stake
    // while the record cannot be saved (saveWorks).
    bool takeMoney(int64_t stake);
    // Whether play and purchases may go on: true when the record can be saved, or can again after one
    // more try. False (logged, the fail sound played, the screen's notice pulsed) otherwise, and when that
    // try read the record for the first time (a fresh lobby takes over). `screen` may be nullptr.
    static bool saveWorks(BaseLayer* screen, const char* what);
    // Adds the screen's SaveNotice when it has none yet (a screen gets one the first frame the record
    // cannot be saved).
    void showSaveNotice();

    // A machine's win: creditMoney, and counted as won for the play-time reminder.
    bool payWin(int64_t coins);
    // Whether a play is under way (reels turning, an automatic series or free spins still to come, a card
    // being uncovered): the play-time reminder waits for it to end. The lobby never has one.
    virtual bool isPlayRunning() const { return false; }

    const char* getTypeName() const override { return "BaseLayer"; }

    KIND_GAME gameKind = GAME_HAPPYSLOT;
    MegaWinLayer* megaWinLayer = nullptr; // a child of this screen while shown
    TitleLayer* titleLayer = nullptr;     // a child of this screen
    SaveNotice* saveNotice = nullptr;     // a child of this screen once saving has failed on it

protected:
    BaseLayer() = default;

private:
    ke::EventListenerTouchOneByOne* touchListener = nullptr; // registered while entered
};
