// rtp-cats: the odds of the three-cats scratch card.
//
// A card's outcome is fixed by its deal alone (CatRules::dealPrize): how it is uncovered changes nothing,
// and no card depends on the one before. So the figures are exact sums over the deal's outcomes: the
// jackpot draw j (0 ... 49999), the band draw r (0 ... 99) and the rate draw k within the band, with the
// coins of every outcome worked out by the functions the screen pays with (CatRules::winMoneyFor,
// CatRules::celebrationFor). The sums are made twice: with every draw uniform over its range (the table's
// chances), and with the chances the game's draws really have: each draw seeds the minimal standard
// generator with one 32-bit entropy value and takes a remainder (j, r) or a down-scaled value (k), which
// favours some results by a few parts in a billion (RandomCreator).
//
// The sums are then checked against a simulation that deals cards through the screen's own code
// (CatRules::dealPrize and CatRules::layOutCard, drawing through RandomCreator and its generator) fed by a
// seeded entropy source, with 99 % intervals; every simulated layout is checked too (three lucky cats, in a
// line exactly when the card wins, a losing card's figure in its range). Each chunk of cards has its own
// entropy stream seeded from (seed, chunk), so a run's figures do not depend on the number of threads.
//
// Exit status: 0 when every exact figure lies inside its interval and every layout was sound, 1 otherwise,
// 2 for bad options.
#include "BaseLayer.h"
#include "CatRules.h"
#include "RandomCreator.h"
#include "RtpTools.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using rtp::kZ99;
constexpr uint64_t kChunk = 4096; // cards per generator

// What one bet's cards come to, per card (win and its square in bets).
struct Figures {
    double rtp = 0;     // mean win / bet
    double square = 0;  // mean (win / bet)^2
    double hit = 0;     // the card pays
    double sound = 0;   // rates 1 ... 3: the win sound
    double big = 0;     // rates 5 ... 6: the big-win pop-up
    double mega = 0;    // rates of 9 and more, the jackpot included: the pop-up with a news message
    double jackpot = 0; // the 888000 jackpot
    double popup = 0;   // a big-win pop-up of either kind opens (the win above 100 coins)
    double sd() const { return std::sqrt(std::max(0.0, square - rtp * rtp)); }
};

// One outcome of the deal with its probability, folded into the figures.
void add(Figures& f, double p, int bet, const CatPrize& prize) {
    const double x = static_cast<double>(prize.winMoney) / bet;
    f.rtp += p * x;
    f.square += p * x * x;
    if (prize.winMoney <= 0) {
        return;
    }
    f.hit += p;
    const CatCelebration c = CatRules::celebrationFor(prize);
    f.sound += c == CatCelebration::Sound ? p : 0;
    f.big += c == CatCelebration::BigWin ? p : 0;
    f.mega += c == CatCelebration::MegaWin ? p : 0;
    f.jackpot += prize.jackpot ? p : 0;
    f.popup += (c == CatCelebration::BigWin || c == CatCelebration::MegaWin) &&
                       prize.winMoney >= BaseLayer::BIG_WIN_MIN
                   ? p
                   : 0;
}

// The chance of each result of a draw, by how the draw is made.
struct DrawModel {
    // getRandomByRange(n): results 0 ... n - 1.
    virtual std::vector<double> below(int n) const = 0;
    // getRandomByRange(low, high): results low ... high.
    virtual std::vector<double> range(int low, int high) const = 0;
    virtual ~DrawModel() = default;
};

// Every result of a draw equally likely.
struct UniformDraws : DrawModel {
    std::vector<double> below(int n) const override { return std::vector<double>(n, 1.0 / n); }
    std::vector<double> range(int low, int high) const override {
        return std::vector<double>(static_cast<size_t>(high - low + 1), 1.0 / (high - low + 1));
    }
};

// The game's own draws. The entropy value e is uniform over 2^32; the state is e mod (2^31 - 1) with 0
// made 1, so state 1 has 6 of the 2^32 values and every other state 2; the first generator value is
// 16807 x state mod (2^31 - 1), a one-to-one map, so the value 16807 has weight 6 and every other value
// of 1 ... 2^31 - 2 weight 2.
struct ShippedDraws : DrawModel {
    static constexpr uint32_t kModulus = 2147483647u;
    static constexpr uint32_t kMaxValue = 2147483646u;
    static constexpr uint32_t kHeavyValue = 16807u; // the value of state 1
    static constexpr double kTotal = 4294967296.0;  // 2^32 entropy values

    std::vector<double> below(int n) const override {
        std::vector<double> p(static_cast<size_t>(n));
        const uint64_t N = kMaxValue;
        for (int i = 0; i < n; ++i) {
            // values v of 1 ... N with v mod n = i
            const uint64_t count = i == 0 ? N / n : (N - i) / n + 1;
            p[static_cast<size_t>(i)] = 2.0 * static_cast<double>(count) / kTotal;
        }
        p[kHeavyValue % static_cast<uint32_t>(n)] += 4.0 / kTotal;
        return p;
    }

    std::vector<double> range(int low, int high) const override {
        // r = v - 1 is taken when below k x scale, as (r / scale); a value above steps the same generator on.
        const int64_t k = static_cast<int64_t>(high) - low + 1;
        const int64_t span = static_cast<int64_t>(kMaxValue) - 1;
        const int64_t scale = span / k;
        const int64_t limit = k * scale;
        std::vector<double> p(static_cast<size_t>(k), 0.0);
        for (int64_t bin = 0; bin < k; ++bin) {
            p[static_cast<size_t>(bin)] =
                2.0 * static_cast<double>(scale) / kTotal; // the values taken at once
        }
        auto binOf = [&](uint32_t v) {
            for (;;) {
                const int64_t r = static_cast<int64_t>(v) - 1;
                if (r < limit) {
                    return static_cast<size_t>(r / scale);
                }
                v = static_cast<uint32_t>((static_cast<uint64_t>(v) * 16807u) % kModulus);
            }
        };
        // The values turned away, each with weight 2, land where their next values do.
        for (int64_t r = limit; r <= span; ++r) {
            p[binOf(static_cast<uint32_t>(r + 1))] += 2.0 / kTotal;
        }
        // The heavy value's extra weight.
        p[binOf(kHeavyValue)] += 4.0 / kTotal;
        return p;
    }
};

// The exact figures of a bet: every outcome of the jackpot, band and rate draws.
Figures exactFigures(int bet, const DrawModel& draws) {
    Figures f;
    const double pJackpot = draws.below(CatRules::kJackpotChance)[0];
    CatPrize jackpot;
    jackpot.win = jackpot.jackpot = true;
    jackpot.winMoney = jackpot.showPrize = CatRules::kJackpot;
    jackpot.winRate = static_cast<float>(CatRules::kJackpot / bet);
    add(f, pJackpot, bet, jackpot);
    const std::vector<double> bands = draws.below(CatRules::kRateDraws);
    for (int r = 0; r < CatRules::kRateDraws; ++r) {
        const double pBand = (1.0 - pJackpot) * bands[static_cast<size_t>(r)];
        const cat_rate_band* band = nullptr;
        for (const cat_rate_band& b : cat_rate_list) {
            if (r >= b.rLow && r <= b.rHigh) {
                band = &b;
            }
        }
        if (!band) {
            add(f, pBand, bet, CatPrize{}); // a losing card
            continue;
        }
        const std::vector<double> rates = draws.range(band->kLow, band->kHigh);
        for (int k = band->kLow; k <= band->kHigh; ++k) {
            CatPrize prize;
            prize.win = true;
            prize.winRate = static_cast<float>(k) / 10.0f;
            prize.winMoney = prize.showPrize = CatRules::winMoneyFor(bet, k);
            add(f, pBand * rates[static_cast<size_t>(k - band->kLow)], bet, prize);
        }
    }
    return f;
}

// Sums over simulated cards.
struct Tally {
    uint64_t cards = 0, hits = 0, sound = 0, big = 0, mega = 0, jackpots = 0, popups = 0, badLayouts = 0;
    double win = 0, winSquare = 0;      // in bets
    double bandWin = 0, bandSquare = 0; // the same without the jackpot's cards
    void merge(const Tally& o) {
        cards += o.cards;
        hits += o.hits;
        sound += o.sound;
        big += o.big;
        mega += o.mega;
        jackpots += o.jackpots;
        popups += o.popups;
        badLayouts += o.badLayouts;
        win += o.win;
        winSquare += o.winSquare;
        bandWin += o.bandWin;
        bandSquare += o.bandSquare;
    }
};

// The entropy the game's draws read, one stream per thread, reseeded for every chunk of cards.
thread_local std::mt19937 t_entropy;

// A card as the screen deals it, checked and counted.
void dealOne(int bet, Tally& t) {
    const CatPrize prize = CatRules::dealPrize(bet);
    const CatLayout layout = CatRules::layOutCard(prize.win);
    bool sound = CatRules::luckyCount(layout) == 3 && CatRules::hasLuckyLine(layout) == prize.win;
    if (prize.win) {
        sound = sound && prize.showPrize == prize.winMoney && prize.winMoney > 0;
    } else {
        sound = sound && prize.winMoney == 0 && prize.showPrize % 1000 == 0 &&
                prize.showPrize >= CatRules::losingPrizeLow(bet) * 1000 &&
                prize.showPrize <= CatRules::kLosingPrizeHigh * 1000;
    }
    t.badLayouts += sound ? 0 : 1;
    const double x = static_cast<double>(prize.winMoney) / bet;
    t.cards += 1;
    t.win += x;
    t.winSquare += x * x;
    if (!prize.jackpot) {
        t.bandWin += x;
        t.bandSquare += x * x;
    }
    if (prize.winMoney > 0) {
        const CatCelebration c = CatRules::celebrationFor(prize);
        t.hits += 1;
        t.sound += c == CatCelebration::Sound ? 1 : 0;
        t.big += c == CatCelebration::BigWin ? 1 : 0;
        t.mega += c == CatCelebration::MegaWin ? 1 : 0;
        t.jackpots += prize.jackpot ? 1 : 0;
        t.popups += (c == CatCelebration::BigWin || c == CatCelebration::MegaWin) &&
                            prize.winMoney >= BaseLayer::BIG_WIN_MIN
                        ? 1
                        : 0;
    }
}

struct Options {
    uint64_t cards = 10000000;
    int bet = 100;
    uint64_t seed = 1;
    int threads = 0;
    bool quiet = false;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: rtp-cats [options]\n"
                 "  --cards N     cards to simulate (default 10000000; 0: the exact table only)\n"
                 "  --bet B       the bet of the simulated cards, 100 to 1000 in hundreds (default 100)\n"
                 "  --seed X      seed of the run (default 1)\n"
                 "  --threads T   worker threads (default: every core)\n"
                 "  --quiet       no progress on stderr\n");
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](uint64_t& out, uint64_t min, uint64_t max) {
            return rtp::wholeValue("rtp-cats", argc, argv, i, out, min, max);
        };
        uint64_t v = 0;
        if (arg == "--cards") {
            if (!value(o.cards, 0, 1000000000000ull)) {
                return false;
            }
        } else if (arg == "--bet") {
            if (!value(v, CatRules::kBetMin, CatRules::kBetMax)) {
                return false;
            }
            if (v % CatRules::kBetStep != 0) {
                std::fprintf(stderr, "rtp-cats: --bet goes in steps of %d\n", CatRules::kBetStep);
                return false;
            }
            o.bet = static_cast<int>(v);
        } else if (!rtp::runOption("rtp-cats", argc, argv, i, o.seed, o.threads, o.quiet, usage)) {
            return false;
        }
    }
    return true;
}

Tally simulate(const Options& o) {
    const uint64_t chunks = (o.cards + kChunk - 1) / kChunk;
    std::atomic<uint64_t> next{0};
    std::mutex mutex;
    Tally total;
    RandomCreator::setEntropySource([] { return static_cast<uint32_t>(t_entropy()); });
    auto work = [&] {
        Tally local;
        for (uint64_t chunk = next++; chunk < chunks; chunk = next++) {
            std::seed_seq seq{static_cast<uint32_t>(o.seed), static_cast<uint32_t>(o.seed >> 32),
                              static_cast<uint32_t>(chunk), static_cast<uint32_t>(chunk >> 32)};
            t_entropy.seed(seq);
            const uint64_t cards = std::min(kChunk, o.cards - chunk * kChunk);
            for (uint64_t i = 0; i < cards; ++i) {
                dealOne(o.bet, local);
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        total.merge(local);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t) {
        threads.emplace_back(work);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    RandomCreator::setEntropySource(nullptr);
    return total;
}

using Interval = rtp::Estimate;

// A proportion's 99 % Wilson interval (sound also for the rare jackpot).
Interval proportion(uint64_t count, uint64_t n) {
    return rtp::wilsonProportion(count, n, kZ99);
}

// A mean's 99 % normal interval.
Interval mean(double sum, double squares, uint64_t n) {
    return rtp::normalMean(sum, squares, n, kZ99);
}

bool report(const char* label, const Interval& i, double exact) {
    const bool inside = exact >= i.low && exact <= i.high;
    std::printf("%-22s %.6f  [%.6f, %.6f]  exact %.6f  %s\n", label, i.value, i.low, i.high, exact,
                inside ? "agrees" : "OUTSIDE the interval");
    return inside;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        return 2;
    }
    o.threads = rtp::threadsOrCores(o.threads);

    const UniformDraws uniform;
    const ShippedDraws shipped;
    // Each draw's chances add up to one, or the sums below mean nothing.
    for (const DrawModel* model :
         {static_cast<const DrawModel*>(&uniform), static_cast<const DrawModel*>(&shipped)}) {
        std::vector<std::vector<double>> all = {model->below(CatRules::kJackpotChance),
                                                model->below(CatRules::kRateDraws)};
        for (const cat_rate_band& band : cat_rate_list) {
            all.push_back(model->range(band.kLow, band.kHigh));
        }
        for (const std::vector<double>& p : all) {
            double sum = 0;
            for (double x : p) {
                sum += x;
            }
            if (std::fabs(sum - 1.0) > 1e-12) {
                std::fprintf(stderr, "rtp-cats: a draw's chances add up to %.15f, not 1\n", sum);
                return 1;
            }
        }
    }
    std::printf(
        "rtp-cats: exact sums over the deal (jackpot 1 in %d, band r of %d, rate k in its band), per card\n",
        CatRules::kJackpotChance, CatRules::kRateDraws);
    std::printf("%5s %9s %12s %9s %9s %9s %9s %10s %9s %10s\n", "bet", "RTP", "RTP shipped", "hit", "sound",
                "big-win", "mega-win", "jackpot", "pop-up", "sd (bets)");
    for (int bet = CatRules::kBetMin; bet <= CatRules::kBetMax; bet += CatRules::kBetStep) {
        const Figures f = exactFigures(bet, uniform);
        const Figures g = exactFigures(bet, shipped);
        std::printf("%5d %9.6f %12.9f %9.6f %9.6f %9.6f %9.6f %10.8f %9.6f %10.4f\n", bet, f.rtp, g.rtp,
                    f.hit, f.sound, f.big, f.mega, f.jackpot, f.popup, f.sd());
    }
    const Figures base = exactFigures(CatRules::kBetMax, uniform);
    const double withoutJackpot = base.rtp - base.jackpot * CatRules::kJackpot / CatRules::kBetMax;
    std::printf(
        "without the jackpot every bet returns %.6f; the jackpot adds %.2f coins a card (%.2f / bet)\n",
        withoutJackpot, static_cast<double>(CatRules::kJackpot) / CatRules::kJackpotChance,
        static_cast<double>(CatRules::kJackpot) / CatRules::kJackpotChance);
    if (o.cards == 0) {
        return 0;
    }

    const auto started = std::chrono::steady_clock::now();
    if (!o.quiet) {
        std::fprintf(stderr, "rtp-cats: dealing %llu cards...\n", static_cast<unsigned long long>(o.cards));
    }
    const Tally t = simulate(o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Figures exact = exactFigures(o.bet, shipped);

    std::printf("rtp-cats: %llu cards dealt by the screen's code and draws at bet %d, seed %llu, %d threads, "
                "%.1f s; 99 %% intervals, against the shipped sums\n",
                static_cast<unsigned long long>(t.cards), o.bet, static_cast<unsigned long long>(o.seed),
                o.threads, seconds);
    bool agrees = true;
    agrees &= report("return to player", mean(t.win, t.winSquare, t.cards), exact.rtp);
    const double jackpotShare = exact.jackpot * CatRules::kJackpot / o.bet;
    agrees &=
        report("  without the jackpot", mean(t.bandWin, t.bandSquare, t.cards), exact.rtp - jackpotShare);
    agrees &= report("hit frequency", proportion(t.hits, t.cards), exact.hit);
    agrees &= report("win sound (x1-3)", proportion(t.sound, t.cards), exact.sound);
    agrees &= report("big win (x5-6)", proportion(t.big, t.cards), exact.big);
    agrees &= report("mega win (x9+)", proportion(t.mega, t.cards), exact.mega);
    agrees &= report("jackpot", proportion(t.jackpots, t.cards), exact.jackpot);
    agrees &= report("pop-up opens", proportion(t.popups, t.cards), exact.popup);
    const Interval m = mean(t.win, t.winSquare, t.cards);
    const double sd =
        std::sqrt(std::max(0.0, t.winSquare / static_cast<double>(t.cards) - m.value * m.value));
    std::printf("%-22s %.4f bets (exact %.4f)\n", "sd per card", sd, exact.sd());
    std::printf("%-22s %llu of %llu\n", "unsound layouts", static_cast<unsigned long long>(t.badLayouts),
                static_cast<unsigned long long>(t.cards));
    return agrees && t.badLayouts == 0 ? 0 : 1;
}
