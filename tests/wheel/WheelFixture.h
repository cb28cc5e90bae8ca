// The lucky wheel on the headless engine: the built content, a real player database in a temp dir, a
// recording host and audio player, and the wheel screen running alone in the scene. Tests press its
// buttons the way a player does (a release on the widget), script the draws and step virtual time.
#pragma once

#include "GameScreenTest.h"
#include "LuckySpinLayer.h"

#include <string>
#include <vector>

namespace kt {

class WheelTest : public GameScreenTest {
protected:
    void TearDown() override;

    // Sets the wallet (and saves it), then opens the wheel in the language and lets one frame run.
    void openWheel(int money = 50000, LOCALIZATION_KIND language = LOCALIZATION_EN);
    // The wallet as stored in the database file (a fresh read, not the singleton's field).
    int storedMoney() const;

    // A press on a button released inside it, as a finger does (handled before the next frame runs).
    void press(ke::Node* button);
    void pressSpin();
    void pressPlus();
    void pressMinus();
    // The draws of the next spin: the target draw r (0 ... 99), the pick among the small sectors (only
    // drawn for r of 25 and above), the aiming offset (0 ... 19) and its side (1: subtract).
    static void scriptSpin(int r, int pick, int offset, int side);
    // A draw for sector k (its first r, pick 0 ... 3 for the small sectors) with the given offset.
    static void scriptSector(int sector, int offset = 0, int side = 0);
    // Steps frames until the disc has come to rest (remainSpinAngle 0 after a spin); the frames stepped.
    int runToStop(int limitFrames = 600);

    // The turn, in degrees (-180 ... 180, clockwise positive), of a sector's aiming point from the
    // pointer's line straight above the centre.
    float aimFromTop(int sector) const;

    int effects(const char* file) const { return audio->count("playEffect", file); }
    std::vector<ke::Node*> popups(const char* typeName) const;
    // The news messages queued on the title bar's message banner, as their texts.
    std::vector<std::string> newsTexts() const;

    LuckySpinLayer* wheel = nullptr;
};

} // namespace kt
