// The lobby fixture: the headless engine with the built content and texts, a real player database in a
// temp dir, a recording host and audio player, the wall clock fixed at 13:00 of one day, and a player who
// has a name and has had today's daily check (so entering changes nothing of the record by itself). Tests
// set the record, open the lobby in a language and drive it with touches, keys and virtual time.
#pragma once

#include "GameData.h"
#include "GameScreenTest.h"

#include <string>

class GameButton;
class NameInputLayer;
class StartMenuLayer;

namespace kt {

class LobbyTest : public GameScreenTest {
protected:
    void SetUp() override;
    void beforeRecord() override;
    void TearDown() override;

    // Builds a new lobby into the running scene (after the record has been set) and lets it enter.
    void openLobby(LOCALIZATION_KIND language = LOCALIZATION_EN);

    // The record as stored in the database file (a fresh read).
    struct Stored {
        std::string name;
        int money = 0;
        int bonusLevel = 0;
        int bonusRemainTime = 0;
        int day = 0;
    };
    Stored stored() const;

    GameButton* button(KIND_GAME kind) const;
    // The middle of a button's idle image, in design coordinates.
    static ke::Vec2 centreOfButton(GameButton* button);
    NameInputLayer* nameInput() const;
    int effectCount(const char* file) const { return audio->count("playEffect", file); }
    // The machine of `kind` has replaced the lobby: its screen runs alone in a new scene.
    bool machineOpened(KIND_GAME kind) const;

    StartMenuLayer* lobby = nullptr;
    int today = 0; // the day of the month of the fixed clock
};

} // namespace kt
