// rtp-line: plays visits of the 777 line slot headless, as the screen plays them, and prints its return
// to player, hit frequency, free-spin frequency and spread per spin with 99 % confidence intervals.
//
// A visit is S paid spins at one bet and line count, starting with empty visit totals (as when the
// screen is built), so the catch-up rule sees only the visit's own stakes and wins. Free spins awarded by
// scatter lines are played right after the spin that awarded them, at no stake, with their wins counted;
// the last paid spin's free spins are played out too. The wallet is taken to cover every stake.
//
// Draws come from a fast seeded generator plugged into the game's random numbers per thread; each visit
// has its own generator seeded from (seed, visit number), so a run's figures do not depend on the number
// of threads.
#include "LineRules.h"
#include "LineVisit.h"
#include "RandomCreator.h"
#include "RtpTools.h"
#include "VisitStats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using rtp::kZ99;
using rtp::printEstimate;

// Defaults of a run; threads = 0 stands for every core until main replaces it through
// threadsOrCores.
struct Options {
    uint64_t spins = 10000000;
    int visit = 100;
    int bet = 100;
    int lines = 5;
    uint64_t seed = 1;
    int threads = 0;
    bool quiet = false;
    bool catchUp = true;
};

void usage(FILE* out) {
    std::fprintf(out, "usage: rtp-line [options]\n"
                      "  --spins N     paid spins in all (default 10000000)\n"
                      "  --visit S     paid spins per visit (default 100)\n"
                      "  --bet B       bet per line (default 100)\n"
                      "  --lines L     active pay lines, 1 to 5 (default 5)\n"
                      "  --seed X      seed of the run (default 1)\n"
                      "  --threads T   worker threads (default: every core)\n"
                      "  --no-catch-up play without the catch-up rule (the base game alone)\n"
                      "  --quiet       no progress on stderr\n");
}

// Fills o from the command line, leaving defaults where an option is absent. On false, main exits
// with status 2 without a message of its own, as the rtp helpers have already printed one.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference, so that wholeValue can step the loop over the option's value.
        auto value = [&](uint64_t& out, uint64_t min, uint64_t max) {
            return rtp::wholeValue("rtp-line", argc, argv, i, out, min, max);
        };
        // Holds values bound for int fields; the maxima below all fit an int, so the casts lose
        // nothing.
        uint64_t v = 0;
        if (arg == "--spins") {
            if (!value(o.spins, 1, 1000000000000ull)) {
                return false;
            }
        } else if (arg == "--visit") {
            if (!value(v, 1, 100000000)) {
                return false;
            }
            o.visit = static_cast<int>(v);
        } else if (arg == "--bet") {
            if (!value(v, 1, 1000000)) {
                return false;
            }
            o.bet = static_cast<int>(v);
        } else if (arg == "--lines") {
            if (!value(v, 1, 5)) {
                return false;
            }
            o.lines = static_cast<int>(v);
        } else if (arg == "--no-catch-up") {
            // Must stay last in the chain: runOption reports whatever it does not know as an
            // unknown option.
            o.catchUp = false;
        } else if (!rtp::runOption("rtp-line", argc, argv, i, o.seed, o.threads, o.quiet, usage)) {
            return false;
        }
    }
    return true;
}

// What the workers and main share. The two atomics are used without the lock; running and stats
// are guarded by mutex while workers live, and done signals a change of running.
struct Shared {
    std::atomic<uint64_t> nextVisit{0};
    std::atomic<uint64_t> visitsDone{0};
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    rtp::VisitStats stats;
};

// Thread body: claims chunks of visits until none are left, gathers them in a local VisitStats,
// and takes the lock once, at the end, to merge.
void worker(const Options& o, uint64_t visits, Shared& shared) {
    rtp::Generator generator;
    RandomCreator::setThreadDrawSource(&rtp::Generator::draw, &generator);
    rtp::VisitStats local;
    constexpr uint64_t kChunk = 64;
    for (;;) {
        // Claims a chunk without a lock. With 200 visits the chunks begin at 0, 64, 128 and 192,
        // the last cut to 8 visits; later claims get 256 or more and end the loop.
        const uint64_t begin = shared.nextVisit.fetch_add(kChunk);
        if (begin >= visits) {
            break;
        }
        const uint64_t end = std::min(visits, begin + kChunk);
        for (uint64_t visit = begin; visit < end; ++visit) {
            // Seeding by visit number, not by thread, gives a visit the same draws whichever
            // worker claims it.
            generator.seed(o.seed, visit);
            local.add(rtp::playLineVisit({o.visit, o.bet, o.lines, o.catchUp}));
        }
        shared.visitsDone.fetch_add(end - begin);
    }
    // The draw source points at this function's local generator, so it is cleared before the
    // generator goes out of scope.
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(shared.mutex);
    // Merge first, then count down, both under one lock: when main sees running at 0, every
    // worker's totals are in.
    shared.stats.merge(local);
    --shared.running;
    shared.done.notify_all();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        return 2;
    }
    o.threads = rtp::threadsOrCores(o.threads);
    // Rounds up to whole visits, so more spins may be played than asked for: 1050 spins at 100 a
    // visit give 1149 / 100 = 11 visits, or 1100 paid spins.
    const uint64_t visits = (o.spins + static_cast<uint64_t>(o.visit) - 1) / static_cast<uint64_t>(o.visit);
    const auto started = std::chrono::steady_clock::now();

    Shared shared;
    // Set before any thread starts; otherwise a quick worker could count down from 0, or the wait
    // below could end at once.
    shared.running = o.threads;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t) {
        threads.emplace_back(worker, std::cref(o), visits, std::ref(shared));
    }
    {
        const bool tty = ::isatty(STDERR_FILENO) != 0;
        std::unique_lock<std::mutex> lock(shared.mutex);
        auto lastReport = started;
        bool reported = false;
        // Wakes at least every half second: false means that workers are still running and the
        // body may report progress, true ends the loop. The wait releases the lock, but the body
        // holds it, so a finishing worker merges only after the report.
        while (!shared.done.wait_for(lock, std::chrono::milliseconds(500),
                                     [&] { return shared.running == 0; })) {
            const auto now = std::chrono::steady_clock::now();
            const double elapsed = std::chrono::duration<double>(now - started).count();
            const double sinceReport = std::chrono::duration<double>(now - lastReport).count();
            // Nothing is printed in the first 2 seconds. After that a terminal is refreshed about
            // twice a second, while a log gets a line every 10 seconds or so.
            if (o.quiet || elapsed < 2.0 || sinceReport < (tty ? 0.5 : 10.0)) {
                continue;
            }
            lastReport = now;
            reported = true;
            const uint64_t done = shared.visitsDone.load();
            const double fraction = static_cast<double>(done) / static_cast<double>(visits);
            // Assumes a steady pace: 30 s for a quarter of the visits gives 30 * 0.75 / 0.25 = 90
            // s left. Before the first chunk is done the estimate is 0, which avoids a division by
            // zero.
            const double eta = fraction > 0 ? elapsed * (1 - fraction) / fraction : 0;
            // On a terminal the carriage return rewrites the same line, and the trailing blanks
            // cover the end of a slightly longer one.
            std::fprintf(stderr, "%srtp-line: %5.1f %% of %llu visits, %.0f s, about %.0f s left%s",
                         tty ? "\r" : "", 100 * fraction, static_cast<unsigned long long>(visits), elapsed,
                         eta, tty ? "   " : "\n");
        }
        if (reported && tty) {
            std::fprintf(stderr, "\n");
        }
    }
    // A worker counts down before it has returned and still uses shared to notify and unlock, so
    // the joins must come before shared is destroyed. They also let stats be read below without
    // the lock.
    for (std::thread& t : threads) {
        t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const rtp::VisitStats& s = shared.stats;
    const double spins = static_cast<double>(s.total(rtp::kSpins));
    // At least 1, since --spins and --visit both start at 1, so the division by paid below is
    // defined.
    const double paid = static_cast<double>(s.total(rtp::kPaidSpins));
    const double freePlayed = static_cast<double>(s.total(rtp::kFreeSpins));
    std::printf(
        "rtp-line: %llu visits of %d paid spins, bet %d x %d lines, seed %llu, %d threads, %.1f s%s\n",
        static_cast<unsigned long long>(s.visits()), o.visit, o.bet, o.lines,
        static_cast<unsigned long long>(o.seed), o.threads, seconds, o.catchUp ? "" : ", no catch-up");
    std::printf("%-22s %.0f (paid %.0f, free %.0f = %.5f per paid spin)\n", "spins played", spins, paid,
                freePlayed, freePlayed / paid);
    printEstimate("return to player", s.ratio(rtp::kWin, rtp::kStake, kZ99),
                  "coins won / coins staked, 99 % CI");
    printEstimate("hit frequency", s.ratio(rtp::kHits, rtp::kSpins, kZ99),
                  "spins with a coin win / spins played");
    printEstimate("  per paid spin", s.ratio(rtp::kPaidHits, rtp::kPaidSpins, kZ99),
                  "paid spins with a coin win / paid spins");
    // Counts the spins that award, not the free spins awarded; the free spins per paid spin are in
    // the "spins played" line.
    printEstimate("free-spin frequency", s.ratio(rtp::kScatterSpins, rtp::kSpins, kZ99),
                  "spins awarding free spins / spins played");
    printEstimate("sd per spin", s.sequenceSd(kZ99),
                  "of a paid spin's return (its win and its free spins' wins) in stakes");
    // visitSd needs a constant denominator, which holds here: each visit has the same paid spins,
    // bet and lines, and free spins stake nothing.
    std::printf("%-22s %.5f  between visits\n", "sd of a visit's return", s.visitSd(rtp::kWin, rtp::kStake));
    printEstimate("forced spins", s.ratio(rtp::kForced, rtp::kSpins, kZ99), "share of spins played");
    // A share of all spins played, not of the forced ones, so it is a part of the figure above it.
    printEstimate("  onto sevens", s.ratio(rtp::kForcedSeven, rtp::kSpins, kZ99), "share of spins played");
    printEstimate("big wins x7, x8", s.ratio(rtp::kBigWins, rtp::kSpins, kZ99), "share of spins played");
    printEstimate("mega wins x100", s.ratio(rtp::kMegaWins, rtp::kSpins, kZ99), "share of spins played");
    return 0;
}
