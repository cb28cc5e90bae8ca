// The happy slot on the headless engine, as a player finds it: the built content, a real player database
// in a temp dir, a recording host and audio player, and the screen alone in the running scene. Tests set
// the record, open the screen, script the draws and drive it by taps and virtual time.
#pragma once

#include "GameScreenTest.h"
#include "HappySlotLayer.h"

#include <string>
#include <vector>

namespace kt {

class HappyTest : public GameScreenTest {
protected:
    void beforeRecord() override;
    void SetUp() override;
    void TearDown() override;

    // Builds the screen on the record as it stands and runs its first frame.
    void openScreen(LOCALIZATION_KIND language = LOCALIZATION_EN);

    // The draws that make the next spin show `face` (0 ... 999): a triple from the draw's first row,
    // another face as the drawn number of the band it lies in.
    static std::vector<int> drawsFor(int face);
    // Presses the spin button as a player does (a tap on its middle).
    void tapSpin();
    // Steps frames until no reel turns (at most `seconds`); false when they still turn.
    bool runUntilStopped(double seconds = 5.0);
    // The three digits the reels show, as a number.
    int shownFace() const;

    struct Stored {
        int money = 0;
        bool isDailyBonusUsed = false;
        int expLevel = 0;
        int currentExp = 0;
        int bonusRemainTime = 0;
    };
    // The record as the database file holds it (a fresh read, not the singleton).
    Stored stored() const;

    ke::Node* node(const std::string& name) const;
    int effectCount(const char* file) const { return audio->count("playEffect", file); }
    int stopSounds() const { return effectCount("sound/spin_dailybonus_stop.mp3"); }
    int spinSounds() const { return effectCount("sound/spin_dailybonus.mp3"); }
    // Children of the screen of one type name ("MegaWinLayer").
    int popups(const char* typeName) const;
    // How often the lamp shows or hides over `seconds`.
    int lampToggles(double seconds);

    HappySlotLayer* screen = nullptr;
};

} // namespace kt
