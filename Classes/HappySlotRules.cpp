/*
 * Draws the digits of a spin, prices them and works out how far each reel must run, keeping no
 * state of its own. drawDigits() picks a row first and then a number, which digitsOfNumber() turns
 * into a face that prizeOf() can price. outcomes() follows the same rows with chances in place of
 * random numbers, so a change to the draw has to be made in both.
 */
#include "HappySlotRules.h"

#include "RandomCreator.h"

#include <algorithm>
#include <cstddef>
#include <map>

void HappySlotRules::digitsOfNumber(int n, int (&digits)[kReelCount]) {
    // Brings negative numbers into range too: -1 becomes 999.
    n = ((n % 1000) + 1000) % 1000;
    digits[0] = n / 100;
    digits[1] = (n / 10) % 10;
    digits[2] = n % 10;
    if (digits[0] == digits[1] && digits[1] == digits[2]) {
        digits[2] = digits[2] + 1 > 9 ? 0 : digits[2] + 1;
    }
}

void HappySlotRules::drawDigits(int (&digits)[kReelCount]) {
    RandomCreator* random = RandomCreator::getInstance();
    const int r = random->getRandomByRange(kDrawRange);
    if (r < kTripleRows) {
        const int d = random->getRandomByRange(10);
        digits[0] = digits[1] = digits[2] = d;
    } else if (r < kHighRows) {
        digitsOfNumber(random->getRandomByRange(kHighLow, kHighHigh), digits);
    } else {
        digitsOfNumber(random->getRandomByRange(kLowBand), digits);
    }
}

int HappySlotRules::prizeOf(const int (&digits)[kReelCount]) {
    const int h = digits[0];
    const int t = digits[1];
    const int o = digits[2];
    if (h == t && t == o) {
        // 000 needs its own amount, as the multiplier would make it 0.
        return h == 0 ? kZeroTriplePrize : h * kTripleMultiplier;
    }
    return h * 100 + t * 10 + o;
}

HappySlotRules::Celebration HappySlotRules::celebrationOf(int prize) {
    // Tested from the highest limit down. Only three equal digits reach this one, since other
    // faces pay at most 998.
    if (prize >= kMegaWinMin) {
        return Celebration::MegaWin;
    }
    if (prize >= kBigWinMin) {
        return Celebration::BigWin;
    }
    if (prize >= kCelebrationMin) {
        return Celebration::Lamp;
    }
    return Celebration::None;
}

float HappySlotRules::stopDistance(int reel, int cell) {
    // Cell 1 gives 0 cells, cell 0 gives 9 and cell 5 gives 4.
    const int cells = ((cell % kCellCount) + kCellCount + 9) % kCellCount;
    return static_cast<float>(cells) * kCellPitch + kTurnDistance * static_cast<float>(reel + 1);
}

std::vector<double> HappySlotRules::DrawChances::ofRange(int n) const {
    return std::vector<double>(static_cast<std::size_t>(std::max(n, 0)), n > 0 ? 1.0 / n : 0.0);
}

std::vector<double> HappySlotRules::DrawChances::ofRange(int low, int high) const {
    return ofRange(high - low + 1);
}

std::vector<HappySlotRules::Outcome> HappySlotRules::outcomes(const DrawChances& chances) {
    // Different numbers can share a face, such as 444 and 445, so chances are summed per face; the
    // map also supplies the increasing order.
    std::map<int, double> byFace; // face as a number 0 ... 999
    auto add = [&byFace](int n, double chance) {
        int digits[kReelCount];
        digitsOfNumber(n, digits);
        byFace[digits[0] * 100 + digits[1] * 10 + digits[2]] += chance;
    };
    // Summed row by row because an overriding model may weight them unevenly.
    const std::vector<double> row = chances.ofRange(kDrawRange);
    double tripleRows = 0, highRows = 0, lowRows = 0;
    for (int r = 0; r < kDrawRange; ++r) {
        (r < kTripleRows ? tripleRows
         : r < kHighRows ? highRows
                         : lowRows) += row[static_cast<std::size_t>(r)];
    }
    const std::vector<double> digit = chances.ofRange(10);
    for (int d = 0; d <= 9; ++d) {
        // Added directly, as add() would break up the equal digits.
        byFace[d * 111] += tripleRows * digit[static_cast<std::size_t>(d)];
    }
    const std::vector<double> high = chances.ofRange(kHighLow, kHighHigh);
    for (int n = kHighLow; n <= kHighHigh; ++n) {
        add(n, highRows * high[static_cast<std::size_t>(n - kHighLow)]);
    }
    const std::vector<double> low = chances.ofRange(kLowBand);
    for (int n = 0; n < kLowBand; ++n) {
        add(n, lowRows * low[static_cast<std::size_t>(n)]);
    }
    std::vector<Outcome> out;
    out.reserve(byFace.size());
    for (const auto& [face, chance] : byFace) {
        Outcome o{{face / 100, (face / 10) % 10, face % 10}, 0, chance};
        o.prize = prizeOf(o.digits);
        out.push_back(o);
    }
    return out;
}
