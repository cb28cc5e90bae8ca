/*
 * Repeatedly starts a child that saves player records, or the headless game, kills it with SIGKILL
 * at a random moment and checks that the SQLite file left behind holds an expected record.
 * runDriver times one plain game run if a game is given, then in each round picks a mode, spawns
 * the child, waits, reaps it and parses the "ready" and "ack" lines it printed. inspect reads the
 * database only after the child is dead, and its result is compared with plannedRecord values. The
 * record found becomes the starting point of the next round, unless that round begins with a new
 * player.
 */
#include "Driver.h"

#include "PlannedRecord.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace crash {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Mode { StartUp, SaveLoop, Game };

const char* modeName(Mode mode) {
    switch (mode) {
    case Mode::StartUp:
        return "save loop, during start-up";
    case Mode::SaveLoop:
        return "save loop, while saving";
    case Mode::Game:
        return "headless game, during start-up";
    }
    return "?";
}

void sleepMicroseconds(long long us) {
    timespec t{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    // nanosleep writes the time left back into t, so a sleep broken by a signal goes on for the
    // remainder only.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the save file holds after a kill, as the next start will see it.
struct Stored {
    bool row = false; // the table with its player row
    Record record;
    std::string integrity = "ok";
    std::string problem; // a table without its row, or one that cannot be read
};

// Gives the first column of the first row as text: "NULL" for a null, empty when there are no
// rows, and "error: ..." when the query fails. Only rc tells an error text from a real value.
std::string firstValue(sqlite3* db, const char* sql, int* rc = nullptr) {
    std::string value;
    char* error = nullptr;
    int result = sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
            auto* s = static_cast<std::string*>(out);
            if (s->empty()) {
                *s = values[0] ? values[0] : "NULL";
            }
            return 0;
        },
        &value, &error);
    if (result != SQLITE_OK) {
        value = std::string("error: ") + (error ? error : sqlite3_errstr(result));
    }
    sqlite3_free(error);
    if (rc) {
        *rc = result;
    }
    return value;
}

// Three outcomes: row set, problem set, or neither. Neither means no file or no table, which the
// caller accepts only when no row was known before and the child had not yet reported "ready".
Stored inspect(const std::string& dbPath) {
    Stored stored;
    std::error_code ec;
    if (!fs::exists(dbPath, ec)) {
        return stored; // nothing saved yet
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the check itself does not make a missing file; write access is
    // needed for the rollback below.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        stored.problem = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return stored;
    }
    sqlite3_busy_timeout(db, 5000);
    // Reading first rolls back what a killed writer left in the journal, as the next start would.
    stored.integrity = firstValue(db, "pragma integrity_check");
    int rc = SQLITE_OK;
    std::string tables = firstValue(
        db, "select count(*) from sqlite_master where type='table' and name='kobal_slotmachine_table'", &rc);
    // A count of "0" enters neither branch: the start died before creating the table, which is no
    // problem in itself.
    if (rc != SQLITE_OK) {
        stored.problem = "cannot read the schema: " + tables;
    } else if (tables == "1") {
        std::string rows = firstValue(db, "select count(*) from kobal_slotmachine_table where ID=0");
        // A failed query returns its error text, which is not "1" either, so it ends up in problem
        // as well.
        if (rows != "1") {
            stored.problem = "the table holds " + rows + " player rows";
        } else {
            sqlite3_stmt* st = nullptr;
            const char* select = "select name, money, bonusLevel, bonusRemainTime, isSoundOpen, day, "
                                 "isDailyBonusUsed, isRateUsed, remainAdTouchTime, canTouchAdRemainTime, "
                                 "expLevel, currentExp, currentDailyBonusIndex, isDailyBonusGet from "
                                 "kobal_slotmachine_table where ID=0";
            if (sqlite3_prepare_v2(db, select, -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* name = sqlite3_column_text(st, 0);
                Record& r = stored.record;
                r.name = name ? reinterpret_cast<const char*>(name) : "";
                // The numbers are positions in the select list above, so both must change
                // together. The flags are true only for exactly 1.
                r.money = sqlite3_column_int(st, 1);
                r.bonusLevel = sqlite3_column_int(st, 2);
                r.bonusRemainTime = sqlite3_column_int(st, 3);
                r.isSoundOpen = sqlite3_column_int(st, 4) == 1;
                r.day = sqlite3_column_int(st, 5);
                r.isDailyBonusUsed = sqlite3_column_int(st, 6) == 1;
                r.isRateUsed = sqlite3_column_int(st, 7) == 1;
                r.remainAdTouchTime = sqlite3_column_int(st, 8);
                r.canTouchAdRemainTime = sqlite3_column_int(st, 9);
                r.expLevel = sqlite3_column_int(st, 10);
                r.currentExp = sqlite3_column_int(st, 11);
                r.currentDailyBonusIndex = sqlite3_column_int(st, 12);
                r.isDailyBonusGet = sqlite3_column_int(st, 13) == 1;
                stored.row = true;
            } else {
                stored.problem = std::string("cannot read the player row: ") + sqlite3_errmsg(db);
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return stored;
}

// A child process whose stdout the driver reads line by line.
struct Child {
    pid_t pid = -1;
    int out = -1;
    // Bytes after the last newline. A line cut off by the kill stays here and is not parsed, so
    // half of "ack 12" cannot pass for "ack 1".
    std::string pending;
    std::vector<std::string> lines;
    bool eof = false;
};

// args[0] must be a path, as execv does not search PATH. The log is truncated at each spawn and so
// holds the stderr of the latest child alone. When the pipe or the fork fails, pid is -1.
Child spawn(const std::vector<std::string>& args, const std::string& logPath) {
    Child child;
    // O_CLOEXEC keeps both pipe ends out of the new program; the copy that dup2 makes on stdout
    // lacks the flag and survives the exec.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return child;
    }
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            ::dup2(log, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        // execv needs the null at the end. It returns only on failure, and the child then leaves
        // with 127 without running the parent's exit handlers.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // With the parent's own write end closed, the read end reaches end of file once the child is
    // gone. It is made non-blocking so that pump can empty it without hanging.
    child.out = pipeFds[0];
    ::fcntl(child.out, F_SETFL, O_NONBLOCK);
    return child;
}

// Reads what the child has written, waiting up to `timeoutMs` for something to arrive.
void pump(Child& child, int timeoutMs) {
    if (child.eof) {
        return;
    }
    pollfd p{child.out, POLLIN, 0};
    // A timeout or a signal returns with nothing read, so callers have to loop. A closed pipe also
    // wakes poll, and the read below then sees the end.
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n > 0) {
            child.pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            // One read can hold several lines and part of another: "ack 3", a newline and "ac" add
            // the line "ack 3" and leave "ac" waiting.
            while ((end = child.pending.find('\n')) != std::string::npos) {
                child.lines.push_back(child.pending.substr(0, end));
                child.pending.erase(0, end + 1);
            }
            continue;
        }
        if (n == 0) {
            child.eof = true;
        }
        return;
    }
}

bool hasLineStarting(const Child& child, const char* prefix) {
    for (const std::string& line : child.lines) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Kills the child (it may have ended already) and reads everything it wrote. True when the kill ended it.
bool killAndReap(Child& child, int& exitStatus) {
    ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // What the child wrote before dying stays in the pipe, and its last ack decides which record
    // is expected. The loop gives up after about 5 seconds (100 waits of 50 ms) should another
    // process hold the pipe open.
    for (int i = 0; i < 100 && !child.eof; ++i) {
        pump(child, 50);
    }
    ::close(child.out);
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string tail(const std::string& path, size_t lines) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    std::string out;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
        out += "    " + all[i] + "\n";
    }
    return out;
}

// kills is the sum of startUpKills, loopKills and gameKills; firstStartKills is a part of
// startUpKills.
struct Totals {
    int kills = 0;
    int startUpKills = 0;
    int firstStartKills = 0;
    int loopKills = 0;
    int gameKills = 0;
    int gameRunsEnded = 0; // the game finished its start-up and run before the kill came
    long long acknowledged = 0;
    int integrityFailures = 0;
    int recordMismatches = 0;
    int otherFailures = 0; // a start that could not read, a save that failed, a child that ended by itself

    int failures() const { return integrityFailures + recordMismatches + otherFailures; }
};

} // namespace

int runDriver(const DriverOptions& options) {
    uint64_t seed = options.seed;
    // Zero asks for a random seed. Two 32-bit draws are joined and cut to 63 bits, and a zero is
    // turned into 1, so the seed printed at the end can be passed back in.
    if (seed == 0) {
        std::random_device device;
        seed = (static_cast<uint64_t>(device()) << 32 | device()) & 0x7fffffffffffffffull;
        seed = seed ? seed : 1;
    }
    std::mt19937_64 rng(seed);
    // The choices share one generator, so an added or removed draw changes the ones after it for
    // the same seed.
    auto uniform = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };

    std::string work = options.workDir;
    bool ownWork = work.empty();
    if (ownWork) {
        std::string pattern = (fs::temp_directory_path() / "kobal-crash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("crash-harness: mkdtemp");
            return 1;
        }
        work = pattern;
    }
    if (work.back() != '/') {
        work += '/';
    }
    const std::string dataDir = work + "data/";
    const std::string dbPath = dataDir + "KobalDataBaseFile/slotMachine.db";
    const std::string logPath = work + "child.log";
    std::error_code ec;
    // Clears what an earlier run left in a given work directory, so the first round starts without
    // a row, as haveBase says.
    fs::remove_all(dataDir, ec);
    fs::create_directories(dataDir, ec);

    // The game's start-up time, to kill it within: one run to its end first.
    double gameWindow = 0;
    if (!options.game.empty()) {
        Clock::time_point start = Clock::now();
        Child game =
            spawn({options.game, "--headless", "--mute", "--seconds", "0", "--data-dir", dataDir}, logPath);
        int status = -1;
        for (int i = 0; i < 600 && !game.eof; ++i) {
            pump(game, 100);
        }
        int raw = 0;
        while (::waitpid(game.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        ::close(game.out);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        gameWindow = secondsSince(start);
        if (status != 0) {
            std::fprintf(stderr, "crash-harness: %s exited with %d on a plain run:\n%s", options.game.c_str(),
                         status, tail(logPath, 20).c_str());
            return 1;
        }
        fs::remove_all(dataDir, ec);
        fs::create_directories(dataDir, ec);
    }

    Totals totals;
    bool haveBase = false; // the file holds a player row, `base`
    Record base;
    double initEstimate = 0.005; // seconds from "start" to "ready" (the store's init), measured as we go
    for (int kill = 1; kill <= options.kills; ++kill) {
        // With a game given, each fourth round runs it. The others split 40 to 60 between start-up
        // and saving, so 100 kills make 25 game rounds and about 30 and 45 of the rest.
        Mode mode = !options.game.empty() && kill % 4 == 0 ? Mode::Game
                    : uniform(0, 1) < 0.4                  ? Mode::StartUp
                                                           : Mode::SaveLoop;
        // Now and then a new player: the start creates the file, the table and the default row.
        const bool fresh = mode != Mode::SaveLoop && uniform(0, 1) < 0.25;
        if (fresh) {
            fs::remove_all(dataDir, ec);
            fs::create_directories(dataDir, ec);
            haveBase = false;
        }
        std::vector<std::string> args;
        if (mode == Mode::Game) {
            // One second of game time stays within the loading screen, which reads the record and
            // writes nothing but a first start's table and row.
            args = {options.game, "--headless", "--mute", "--seconds", "1", "--data-dir", dataDir};
        } else {
            args = {options.self, "loop", dataDir};
        }
        Clock::time_point start = Clock::now();
        Child child = spawn(args, logPath);
        if (child.pid < 0) {
            std::perror("crash-harness: fork");
            return 1;
        }
        double delay = 0;
        if (mode == Mode::Game) {
            // Anywhere in the game's start-up.
            delay = uniform(0, gameWindow);
            // Pumping in 1 ms steps instead of sleeping keeps the pipe empty and notices a game
            // that ends early.
            while (!child.eof && secondsSince(start) < delay) {
                pump(child, 1);
            }
        } else {
            // Waiting for "start" keeps the time of launching the process out of the measured
            // delay. After 20 seconds the child is killed and judged anyway.
            while (!hasLineStarting(child, "start") && !child.eof && secondsSince(start) < 20) {
                pump(child, 20);
            }
            Clock::time_point initStart = Clock::now();
            if (mode == Mode::StartUp) {
                // Within the store's init, and a little beyond it.
                delay = uniform(0, initEstimate * 1.5);
            } else {
                while (!hasLineStarting(child, "ready") && !child.eof && secondsSince(start) < 20) {
                    pump(child, 20);
                }
                if (hasLineStarting(child, "ready")) {
                    // A moving average: from 5 ms, one start of 10 ms gives 0.8 * 5 + 0.2 * 10 = 6
                    // ms, and StartUp delays are then drawn from 0 to 9 ms.
                    initEstimate = 0.8 * initEstimate + 0.2 * secondsSince(initStart);
                }
                // The time already spent is added here and taken off again below, so the child is
                // left to save for up to 40 ms more.
                delay = secondsSince(initStart) + uniform(0, 0.04);
            }
            double left = delay - secondsSince(initStart);
            if (left > 0) {
                sleepMicroseconds(static_cast<long long>(left * 1e6));
            }
        }
        int exitStatus = -1;
        bool killed = killAndReap(child, exitStatus);

        // What the child said it had done.
        bool ready = false;
        uint64_t readyDigest = 0;
        int readyStep = -1;
        int lastAck = -1;
        std::string childFailure;
        for (const std::string& line : child.lines) {
            int step = 0;
            uint64_t digest = 0;
            if (std::sscanf(line.c_str(), "ready %d %" SCNx64, &step, &digest) == 2) {
                ready = true;
                readyStep = step;
                readyDigest = digest;
            } else if (std::sscanf(line.c_str(), "ack %d", &step) == 1) {
                lastAck = step;
                totals.acknowledged += 1;
            } else if (line == "init failed" || line.rfind("save failed", 0) == 0) {
                childFailure = line;
            }
        }

        std::ostringstream failure;
        bool mismatch = false;
        bool other = false;
        // The game may finish by itself with status 0, but for a loop child any end of its own
        // counts as a failure, whatever the status.
        if (!killed) {
            if (mode == Mode::Game && exitStatus == 0) {
                totals.gameRunsEnded += 1;
            } else {
                failure << "the child ended by itself with status " << exitStatus
                        << (childFailure.empty() ? "" : " (" + childFailure + ")") << "; ";
                other = true;
            }
        }
        // What the child should have read: the record found after the previous round, or step 0
        // when the file had no row.
        const Record startRecord = haveBase ? base : plannedRecord(0);
        if (ready && readyDigest != startRecord.digest()) {
            failure << "the start read step " << readyStep << " digest " << std::hex << readyDigest
                    << std::dec << ", the file held " << startRecord.text() << "; ";
            other = true;
        }

        // The file must hold the last acknowledged record or the one after it. The start's own record
        // counts as acknowledged once the loop has said "ready".
        Stored stored = inspect(dbPath);
        if (stored.integrity != "ok") {
            failure << "integrity_check: " << stored.integrity << "; ";
            totals.integrityFailures += 1;
        }
        if (!stored.problem.empty()) {
            failure << stored.problem << "; ";
            mismatch = true;
        }
        std::vector<Record> allowed;
        bool nothingAllowed = false; // no player row at all is acceptable
        // With lastAck 12 either step 12 or step 13 is right: save 13 may have been committed when
        // the kill came before its ack was printed.
        if (lastAck >= 0) {
            allowed = {plannedRecord(lastAck), plannedRecord(lastAck + 1)};
        } else if (ready) {
            allowed = {startRecord, plannedRecord(readyStep + 1)};
        } else if (haveBase) {
            // Start-up with a row present is expected to change nothing.
            allowed = {base};
        } else {
            nothingAllowed = true; // a first start cut short, or one that got as far as the default row
            allowed = {plannedRecord(0)};
        }
        if (stored.problem.empty()) {
            bool ok = stored.row ? false : nothingAllowed;
            for (const Record& r : allowed) {
                ok = ok || (stored.row && stored.record == r);
            }
            if (!ok) {
                failure << "the file holds "
                        << (stored.row ? stored.record.text() : std::string("no player row")) << ", expected "
                        << allowed.front().text()
                        << (allowed.size() > 1 ? " or " + allowed.back().text() : std::string())
                        << (nothingAllowed ? " or none" : "") << "; ";
                mismatch = true;
            }
        }
        totals.kills += killed ? 1 : 0;
        // Sorted by what the child reported and not by the loop mode: a StartUp kill that lands
        // after "ready" counts as a loop kill.
        if (killed) {
            if (mode == Mode::Game) {
                totals.gameKills += 1;
            } else if (ready) {
                totals.loopKills += 1;
            } else {
                totals.startUpKills += 1;
                totals.firstStartKills += fresh ? 1 : 0;
            }
        }
        totals.recordMismatches += mismatch ? 1 : 0;
        totals.otherFailures += other ? 1 : 0;
        if (!failure.str().empty()) {
            std::fprintf(stderr, "crash-harness: kill %d (%s, after %.1f ms, %d acks): %s\n%s", kill,
                         modeName(mode), delay * 1000, lastAck >= 0 ? lastAck - readyStep : 0,
                         failure.str().c_str(), tail(logPath, 12).c_str());
        } else if (options.verbose) {
            std::fprintf(stderr, "kill %d (%s, after %.1f ms): %s\n", kill, modeName(mode), delay * 1000,
                         stored.row ? stored.record.text().c_str() : "no player row");
        }
        // Takes over whatever the file now holds, even after a mismatch, so that a wrong record is
        // not reported again in each round that follows.
        haveBase = stored.row;
        base = stored.record;
    }

    std::printf(
        "crash-harness: %d kills (%d during start-up, %d of them on a new player's first start, %d while "
        "saving, %d of the headless game's start-up), %lld saves acknowledged, %d integrity failures, %d "
        "record mismatches, %d other failures, seed %" PRIu64 "\n",
        totals.kills, totals.startUpKills, totals.firstStartKills, totals.loopKills, totals.gameKills,
        totals.acknowledged, totals.integrityFailures, totals.recordMismatches, totals.otherFailures, seed);
    if (totals.gameRunsEnded > 0) {
        std::printf("crash-harness: %d game runs ended before their kill\n", totals.gameRunsEnded);
    }
    // Only a temporary directory made here is deleted, and only after a run without failures; a
    // given work directory is left in place.
    if (totals.failures() == 0 && ownWork) {
        fs::remove_all(work, ec);
    } else if (totals.failures() > 0) {
        std::printf("crash-harness: the last files are in %s\n", work.c_str());
    }
    return totals.failures() == 0 ? 0 : 1;
}

} // namespace crash
