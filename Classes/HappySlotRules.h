// HappySlotRules: the rules of the happy slot that need no screen.
//
// Three digit reels; the centre digits read as a number (reel 0 the hundreds, reel 2 the ones) are the
// prize in coins, and three equal digits pay a special prize: 000 pays 5000, 111 ... 999 pay the digit
// times 1111. A spin costs 555 coins, except the first of each day, and every spin earns 555 experience.
//
// The draw (drawDigits): r = 0 ... 99 decides the row of the table below; every draw comes from
// RandomCreator.
//
//   r 0, 1    (2 %)   one digit d = 0 ... 9 for all three reels: the only way to three equal digits
//   r 2 ... 28 (27 %) n uniform in 556 ... 999
//   r 29 ... 99 (71 %) n uniform in 0 ... 555
//
// A number n shows as its three digits, except that three equal digits are broken by raising the ones
// digit by one (9 wraps to 0): a drawn 444 shows 445, 999 shows 990, 000 shows 001.
//
// Reels: ten cells on a pitch of 150 px, running at 1500 px/s. A reel stops after the whole cells that
// bring the drawn digit to the centre plus one, two or three whole turns (reels 0, 1, 2), so the reels
// stop in order and a digit already in the centre still turns fully.
#pragma once

#include <vector>

class HappySlotRules {
public:
    static constexpr int kReelCount = 3;
    static constexpr int kCellCount = 10;
    static constexpr int kSpinCost = 555;
    static constexpr int kSpinExp = 555;
    static constexpr float kCellPitch = 150.f;
    static constexpr float kReelSpeed = 1500.f;    // pixels per second
    static constexpr float kTurnDistance = 1500.f; // one whole turn of ten cells

    // The draw's rows: r below kTripleRows gives three equal digits, below kHighRows a number of the
    // high band, otherwise of the low band.
    static constexpr int kDrawRange = 100;
    static constexpr int kTripleRows = 2;
    static constexpr int kHighRows = 29;
    static constexpr int kHighLow = 556;
    static constexpr int kHighHigh = 999;
    static constexpr int kLowBand = 556; // n = 0 ... 555

    static constexpr int kZeroTriplePrize = 5000;
    static constexpr int kTripleMultiplier = 1111;

    // What a paid prize sets off, by its amount.
    static constexpr int kCelebrationMin = 556; // the lamp's celebration
    static constexpr int kBigWinMin = 656;      // the big-win pop-up
    static constexpr int kMegaWinMin = 1000;    // ... as a mega win, with its news message

    enum class Celebration { None, Lamp, BigWin, MegaWin };

    // Draws the three digits of a spin: [0] for reel 0 (hundreds) ... [2] for reel 2 (ones).
    static void drawDigits(int (&digits)[kReelCount]);
    // The faces a drawn number shows (the equal-digit rule applied); n is taken as 0 ... 999.
    static void digitsOfNumber(int n, int (&digits)[kReelCount]);
    // The prize of three centre digits.
    static int prizeOf(const int (&digits)[kReelCount]);
    static Celebration celebrationOf(int prize);

    // The distance reel `reel` travels to bring the sprite of cell `cell` to the centre (cell 1) after
    // its whole turns: ((cell + 9) mod 10) * 150 + 1500 * (reel + 1).
    static float stopDistance(int reel, int cell);

    // The chance of each result of the draw's random numbers. As given here every result of a range is
    // equally likely; a model of a particular generator overrides them.
    struct DrawChances {
        virtual ~DrawChances() = default;
        // getRandomByRange(n): the chances of 0 ... n - 1.
        virtual std::vector<double> ofRange(int n) const;
        // getRandomByRange(low, high): the chances of low ... high.
        virtual std::vector<double> ofRange(int low, int high) const;
    };

    // Every face the draw can show with its exact chance under `chances`; the chances add up to 1. Faces
    // are listed once each, in increasing order of their number.
    struct Outcome {
        int digits[kReelCount];
        int prize;
        double chance;
    };
    static std::vector<Outcome> outcomes(const DrawChances& chances = DrawChances());

    HappySlotRules() = delete;
};
