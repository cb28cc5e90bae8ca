/*
 * Maps random draws to a target sector, sectors to coins and celebrations, and points to turning
 * angles. The draws fetch random numbers and leave the mapping to bingoIndexFor, which gives the
 * same sector for the same arguments. Prize and win checks all read the rate through sectorRate,
 * so they cannot disagree.
 */
#include "LuckySpinRules.h"

#include "RandomCreator.h"

#include <algorithm>
#include <cmath>

namespace {

// The small sectors the last 75 % of the target draw chooses among, in draw order.
constexpr int kSmallSectors[4] = {1, 3, 5, 7};

constexpr float kPi = 3.14159265358979323846f;

// The C++ remainder keeps the sign of the value: wrap(-1, 4) gets -1 and returns 3.
int wrap(int value, int range) {
    const int m = value % range;
    return m < 0 ? m + range : m;
}

} // namespace

float LuckySpinRules::sectorRate(int sector) {
    if (sector < 0 || sector >= kSectorCount) {
        return 0.f;
    }
    return luckyspin_rate_list[sector];
}

int LuckySpinRules::sectorPrize(int sector, int bet) {
    return static_cast<int>(sectorRate(sector) * static_cast<float>(bet));
}

int LuckySpinRules::bingoIndexFor(int r, int pick) {
    r = wrap(r, kDrawRange);
    if (r == 0) {
        return 4;
    }
    if (r == 1) {
        return 0;
    }
    if (r == 2) {
        return 6;
    }
    if (r <= 24) {
        return 2;
    }
    return kSmallSectors[wrap(pick, 4)];
}

int LuckySpinRules::drawBingoIndex() {
    RandomCreator* random = RandomCreator::getInstance();
    const int r = random->getRandomByRange(kDrawRange);
    // The second random number is drawn only when r needs a pick; the 0 passed here is ignored.
    if (r < 25) {
        return bingoIndexFor(r, 0);
    }
    return bingoIndexFor(r, random->getRandomByRange(4));
}

bool LuckySpinRules::opensBigWin(int sector) {
    const float rate = sectorRate(sector);
    return rate == 5.f || rate == 10.f;
}

bool LuckySpinRules::isMegaWin(int sector) {
    return sectorRate(sector) == 10.f;
}

bool LuckySpinRules::playsLuckyWin(int sector) {
    return sectorRate(sector) > 1.f;
}

float LuckySpinRules::angleToTop(const ke::Vec2& point, const ke::Vec2& centre) {
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN distance also ends here.
    if (!(distance > 0.f)) {
        return 360.f; // the centre is already "above" itself
    }
    // Rounding can put dx / distance a hair beyond 1 for a point on the horizontal through the centre.
    const float e = std::asin(std::clamp(dx / distance, -1.f, 1.f)) * 180.f / kPi;
    // For a point level with the centre on its right, e is 90 and the turn is 270.
    if (point.x >= centre.x && point.y >= centre.y) {
        return 360.f - e; // upper right, straight above included
    }
    if (point.y < centre.y) {
        return e + 180.f; // lower half, straight below included
    }
    return -e; // upper left
}

float LuckySpinRules::drawAimOffset() {
    RandomCreator* random = RandomCreator::getInstance();
    const int offset = random->getRandomByRange(kAimOffsetDraw);
    const int side = random->getRandomByRange(2);
    return static_cast<float>(side == 1 ? -offset : offset);
}

float LuckySpinRules::stepAngle(float remain, float speed, float acceleration, float dt) {
    // At speed 10, acceleration -500 and dt 0.03 the speed would reach -5, so the whole remainder
    // is returned.
    if (remain < kFinalStep || speed + acceleration * dt <= 0.f) {
        return remain;
    }
    const float step = speed * dt + acceleration * dt * dt / 2.f;
    return std::min(step, remain);
}
