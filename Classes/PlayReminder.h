// The play-time reminder the player chooses in the options panel: off (the default), every 30 or every 60
// minutes of play. When one is due, the reminder pop-up (ReminderLayer) shows the time played since the
// game started and the coins staked and won in that time, and offers to keep playing or to stop.
//
// Play time is the game's own frame time: it runs only while the game is in the foreground (the frame loop
// stops in the background), and one frame counts at most LONGEST_FRAME, so a stalled or suspended process
// adds nothing. A reminder falls due `interval` minutes after the later of the game's start, the last
// reminder and the last change of the setting; while a play runs (reels turning, an automatic series or free
// spins to come, a card being uncovered) it waits, and opens as soon as the play is over.
//
// Staked and won count the machines' stakes and wins (BaseLayer::takeMoney, BaseLayer::payWin), not the
// bonuses, gifts or purchases. The setting lives in the preference store under KEY_INTERVAL.
#pragma once

#include <cstdint>

class BaseLayer;

class PlayReminder {
public:
    static constexpr int CHOICES[3] = {0, 30, 60}; // minutes; 0 is off
    static constexpr const char* KEY_INTERVAL = "reminder_minutes";
    static constexpr float LONGEST_FRAME = 0.25f;
    static constexpr int Z_ORDER = 100; // over every screen and pop-up of the running scene

    static PlayReminder* getInstance();

    // Counts play time from now on, one call per frame of the director's scheduler (idempotent).
    void start();
    // One frame: counts the time and opens the reminder when it is due and no play runs.
    void tick(float dt);

    void addStake(int64_t coins);
    void addWin(int64_t coins);

    // The setting, one of CHOICES (anything else in the preference store reads as off).
    int intervalMinutes() const;
    // The choice after the current one, round the list: what a press on the option button picks.
    int nextChoice() const;
    // Saves the setting; the time to the next reminder counts from now.
    void setIntervalMinutes(int minutes);
    bool isDue() const;
    // The reminder pop-up has gone: the next one counts from now.
    void reminderClosed();

    double playedSeconds() const { return played; }
    int64_t stakedCoins() const { return staked; }
    int64_t wonCoins() const { return won; }
    bool isShowing() const { return showing; }

    // A new game: nothing played, staked or won, the setting read again.
    void reset();

private:
    PlayReminder() = default;
    // Whether the running scene has a screen with no play running.
    static bool mayOpenNow();
    void open();

    double played = 0;
    double countFrom = 0; // play time at which the wait for the next reminder started
    int64_t staked = 0;
    int64_t won = 0;
    bool showing = false;
    mutable int interval = -1; // the setting as read from the preference store; -1 until read
};
