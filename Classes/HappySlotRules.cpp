#include "HappySlotRules.h"

#include "RandomCreator.h"

#include <map>

void HappySlotRules::digitsOfNumber(int n, int (&digits)[kReelCount]) {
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
        return h == 0 ? kZeroTriplePrize : h * kTripleMultiplier;
    }
    return h * 100 + t * 10 + o;
}

HappySlotRules::Celebration HappySlotRules::celebrationOf(int prize) {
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
    const int cells = ((cell % kCellCount) + kCellCount + 9) % kCellCount;
    return static_cast<float>(cells) * kCellPitch + kTurnDistance * static_cast<float>(reel + 1);
}

std::vector<HappySlotRules::Outcome> HappySlotRules::outcomes() {
    std::map<int, double> byFace; // face as a number 0 ... 999
    auto add = [&byFace](int n, double chance) {
        int digits[kReelCount];
        digitsOfNumber(n, digits);
        byFace[digits[0] * 100 + digits[1] * 10 + digits[2]] += chance;
    };
    const double rows = kDrawRange;
    for (int d = 0; d <= 9; ++d) {
        byFace[d * 111] += (kTripleRows / rows) / 10.0;
    }
    const int highCount = kHighHigh - kHighLow + 1;
    for (int n = kHighLow; n <= kHighHigh; ++n) {
        add(n, ((kHighRows - kTripleRows) / rows) / highCount);
    }
    for (int n = 0; n < kLowBand; ++n) {
        add(n, ((kDrawRange - kHighRows) / rows) / kLowBand);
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
