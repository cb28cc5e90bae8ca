// LuckySpinRules: the lucky wheel's rules that need no screen.
//
// Eight sectors, numbered clockwise from the one under the pointer when the disc stands at rotation 0;
// sector k pays luckyspin_rate_list[k] times the bet, truncated to whole coins. A spin draws its target
// sector first (drawBingoIndex), then turns the disc clockwise through the angle that brings the target's
// aiming point under the pointer, a random offset of up to 19 degrees either way and five whole turns, at
// an even deceleration from 1000 degrees a second to rest (stepAngle, frame by frame). The screen
// (LuckySpinLayer) and the odds tool (tools/rtp-wheel) call these same functions.
//
// Angles are degrees, clockwise positive, as node rotations are.
#pragma once

#include "GameData.h"
#include "base/Geometry.h"

class LuckySpinRules {
public:
    static constexpr int kSectorCount = 8;
    static constexpr int kBetStep = 100;
    static constexpr int kBetMin = 100;
    static constexpr int kBetMax = 1000;
    static constexpr float kStartSpeed = 1000.f; // degrees per second at the start of every spin
    static constexpr float kWholeTurns = 1800.f; // five turns added to every spin
    static constexpr int kAimOffsetDraw = 20;    // the offset is drawn from 0 ... 19 degrees
    static constexpr float kFinalStep = 0.5f;    // below this the next frame covers what is left
    static constexpr float kLampTick = 0.5f;     // seconds between two steps of the lamps
    static constexpr int kDrawRange = 100;       // the target draw: r in 0 ... 99

    // The multiplier of a sector (0 for a number outside 0 ... 7).
    static float sectorRate(int sector);
    // Coins a sector pays at a bet: rate x bet, truncated toward zero.
    static int sectorPrize(int sector, int bet);

    // The target sector of a new spin. r = getRandomByRange(100): 0 -> sector 4 (x10), 1 -> 0 (x5),
    // 2 -> 6 (x5), 3 ... 24 -> 2 (x2), 25 ... 99 -> one of 1, 3, 5, 7 by getRandomByRange(4).
    static int drawBingoIndex();
    // The sector the target draw gives for r (0 ... 99) and, for r of 25 and above, the pick (0 ... 3)
    // among the four small sectors. Out-of-range values are taken modulo their range.
    static int bingoIndexFor(int r, int pick);

    // Whether the stop of a sector opens the big-win pop-up (x5 and x10), posts the win to the news
    // banner as well (x10 only), and plays the lucky-win sound (above x1).
    static bool opensBigWin(int sector);
    static bool isMegaWin(int sector);
    static bool playsLuckyWin(int sector);

    // The clockwise turn, in (0, 360], that brings a world point straight above the wheel's centre; a
    // point straight above gives 360 (one whole turn). The centre itself gives 360.
    static float angleToTop(const ke::Vec2& point, const ke::Vec2& centre);
    // The aiming offset: o = getRandomByRange(20), side = getRandomByRange(2); -o for side 1, +o otherwise.
    static float drawAimOffset();
    // The whole turn of a spin: the turn to the top, the offset and five whole turns.
    static float spinAngle(float angleToTop, float aimOffset) { return angleToTop + aimOffset + kWholeTurns; }
    // The constant deceleration that stops a disc starting at `speed` after exactly `angle` degrees.
    static float acceleration(float speed, float angle) { return -(speed * speed) / (2.f * angle); }

    // One frame of the disc's motion: the angle to turn this frame, given what is left to turn, the
    // current speed and the deceleration. The exact distance covered under constant deceleration; all
    // that is left once it is below kFinalStep, and also when the disc would come to rest within this
    // frame (a long frame never carries it past the rest point, where it would turn back).
    static float stepAngle(float remain, float speed, float acceleration, float dt);

    LuckySpinRules() = delete;
};
