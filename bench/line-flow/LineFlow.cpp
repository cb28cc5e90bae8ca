// bench-line-flow: the 777 slot's own screen, played headless, for its return to player and free-spin
// frequency, to set beside rtp-line's figures over the same number of paid spins.
//
// Where rtp-line calls LineRules in a loop, this runs the real LineLayer on the headless engine: each visit
// is a new screen (so its visit totals, which the catch-up rule reads, start at 0), played as a player plays
// automatic series of 20 spins at one bet and line count until the visit's paid spins are done; free spins
// come as the screen awards and plays them, in the middle of a series. The reels, the pause after them and
// the signs run on a virtual clock with coarse frames (--frame, 0.25 s by default): the same code path as at
// 1/60 s, fewer frames. Nothing is skipped but the drawing.
//
// Draws come from xoshiro256** seeded per visit from (seed, visit), plugged into the game's random numbers;
// they also feed the reel strips and the particles, so the screen's draws are not rtp-line's draws and the
// figures agree only within their confidence intervals. The figures are read back from the screen's own
// log lines ("line k is r" and "line slot: ... spin, stake S, win W"), and the wallet in the player record
// must move by exactly the wins less the stakes ("books balance").
#include "Kobal_Sqlite.h"
#include "LineLayer.h"
#include "LineRules.h"
#include "LoadingLayer.h"
#include "RandomCreator.h"
#include "RtpTools.h"
#include "VisitStats.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/HeadlessRunner.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using rtp::kZ99;
using rtp::printEstimate;
constexpr int kSeries = 20; // spins in one automatic series

// Reads the screen's own lines into the visit's totals as they are written.
class FlowLog : public ke::LogSink {
public:
    void write(const ke::LogLine& line) override {
        const char* text = line.message.c_str();
        int position = 0, result = 0;
        if (std::sscanf(text, "line %d is %d", &position, &result) == 2) {
            scatter_ = scatter_ || result == FRUIT_SCATTER;
            return;
        }
        char kind[8] = {};
        int stake = 0, win = 0, wallet = 0;
        if (std::sscanf(text, "line slot: %7s spin, stake %d, win %d, wallet %d", kind, &stake, &win,
                        &wallet) == 4) {
            const bool isFree = std::strcmp(kind, "free") == 0;
            v[rtp::kStake] += stake;
            v[rtp::kWin] += win;
            v[rtp::kSpins] += 1;
            v[rtp::kHits] += win > 0 ? 1 : 0;
            v[rtp::kPaidHits] += !isFree && win > 0 ? 1 : 0;
            v[rtp::kScatterSpins] += scatter_ ? 1 : 0;
            v[rtp::kFreeSpins] += isFree ? 1 : 0;
            v[rtp::kPaidSpins] += isFree ? 0 : 1;
            scatter_ = false;
        }
    }
    rtp::Visit v{};

private:
    bool scatter_ = false;
};

struct Options {
    uint64_t spins = 100000;
    int visit = 100;
    int bet = 100;
    int lines = 5;
    uint64_t seed = 1;
    double frame = 0.25;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        if (!end || *end || !(number > 0) || number > 1e12) {
            std::fprintf(stderr, "bench-line-flow: %s needs a positive number, not '%s'\n", arg.c_str(),
                         value);
            return false;
        }
        if (arg == "--spins") {
            o.spins = static_cast<uint64_t>(number);
        } else if (arg == "--visit" && number <= 100000) {
            o.visit = static_cast<int>(number);
        } else if (arg == "--bet" && number >= 100 && number <= 1000 && static_cast<int>(number) % 100 == 0) {
            o.bet = static_cast<int>(number);
        } else if (arg == "--lines" && number <= 5) {
            o.lines = static_cast<int>(number);
        } else if (arg == "--seed") {
            o.seed = static_cast<uint64_t>(number);
        } else if (arg == "--frame" && number <= 1.0) {
            o.frame = number;
        } else {
            std::fprintf(stderr, "bench-line-flow: %s %s is not an option it takes\n", arg.c_str(), value);
            return false;
        }
    }
    return true;
}

void usage() {
    std::fprintf(stderr, "usage: bench-line-flow [--spins N] [--visit S] [--bet B] [--lines L] [--seed X] "
                         "[--frame SECONDS]\n"
                         "  defaults: 100000 paid spins, visits of 100, bet 100 x 5 lines, seed 1, frames of "
                         "0.25 s\n");
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    ke::Log::setConsoleEnabled(false);
    // The record is saved twice a spin, as in play: on a memory file system when there is one, so the run
    // measures the game and not the disk's syncs.
    const bool shm = ke::FileUtils::getInstance()->isDirectoryExist("/dev/shm");
    std::string folder = std::string(shm ? "/dev/shm" : "/tmp") + "/bench-line-flow-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("bench-line-flow: mkdtemp");
        return 1;
    }
    ke::FileUtils::getInstance()->setWritablePath(folder + "/");
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    LoadingLayer::startServices();
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // High enough that 100000 spins' experience is a handful of levels (no pile of level-up pop-ups).
    record->expLevel = 100;
    record->currentExp = 0;

    FlowLog flow;
    ke::Log::addSink(&flow);
    ke::HeadlessRunner runner(static_cast<float>(o.frame));
    ke::Director* director = ke::Director::getInstance();
    rtp::VisitStats stats;
    rtp::Generator generator;
    RandomCreator::setThreadDrawSource(&rtp::Generator::draw, &generator);
    const auto started = std::chrono::steady_clock::now();
    long long walletMoves = 0;
    bool stuck = false;
    const uint64_t visits = (o.spins + static_cast<uint64_t>(o.visit) - 1) / static_cast<uint64_t>(o.visit);
    for (uint64_t visit = 0; visit < visits && !stuck; ++visit) {
        generator.seed(o.seed, visit);
        record->money = 1000000000;
        const int walletBefore = record->money;
        flow.v = rtp::Visit{};
        LineLayer* line = LineLayer::create();
        if (!line) {
            std::fprintf(stderr, "bench-line-flow: the screen could not be built (see the log)\n");
            return 1;
        }
        line->lineCount = o.lines;
        line->moneyBet = o.bet;
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(line);
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        runner.step(2); // the new screen replaces the old one and enters
        int paidLeft = o.visit;
        while (paidLeft > 0 && !stuck) {
            const int series = paidLeft < kSeries ? paidLeft : kSeries;
            const double before = flow.v[rtp::kPaidSpins];
            line->startAutoPlay(series);
            // The series, its free spins, and the last presentation.
            for (int frames = 0; (line->isSpinning || line->autoTime > 0) && !stuck; ++frames) {
                runner.step();
                stuck = frames > 10000000;
            }
            const int played = static_cast<int>(flow.v[rtp::kPaidSpins] - before);
            stuck = stuck || played != series;
            paidLeft -= played;
        }
        walletMoves += static_cast<long long>(record->money) - walletBefore;
        stats.add(flow.v);
    }
    director->reset();
    ke::Log::removeSink(&flow);
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (stuck) {
        std::fprintf(stderr, "bench-line-flow: a series did not play its spins\n");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long double won = stats.total(rtp::kWin);
    const long double staked = stats.total(rtp::kStake);
    const double paid = static_cast<double>(stats.total(rtp::kPaidSpins));
    const double freePlayed = static_cast<double>(stats.total(rtp::kFreeSpins));
    std::printf(
        "bench-line-flow: %llu visits of %d paid spins through LineLayer, bet %d x %d lines, seed %llu, "
        "frames of %.3f s, %.1f s\n",
        static_cast<unsigned long long>(stats.visits()), o.visit, o.bet, o.lines,
        static_cast<unsigned long long>(o.seed), o.frame, seconds);
    std::printf("%-22s %.0f (paid %.0f, free %.0f = %.5f per paid spin)\n", "spins played",
                static_cast<double>(stats.total(rtp::kSpins)), paid, freePlayed, freePlayed / paid);
    printEstimate("return to player", stats.ratio(rtp::kWin, rtp::kStake, kZ99),
                  "coins won / coins staked, 99 % CI");
    printEstimate("hit frequency", stats.ratio(rtp::kHits, rtp::kSpins, kZ99),
                  "spins with a coin win / spins played");
    printEstimate("free-spin frequency", stats.ratio(rtp::kScatterSpins, rtp::kSpins, kZ99),
                  "spins awarding free spins / spins played");
    const bool balanced = static_cast<long double>(walletMoves) == won - staked;
    std::printf("books balance: %s (wallet moved %lld, wins - stakes %.0Lf)\n", balanced ? "yes" : "NO",
                walletMoves, won - staked);
    return balanced ? 0 : 1;
}
