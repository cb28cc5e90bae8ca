// bench-save: what one save of the player's record costs the main thread (wall time: a sync blocks it),
// median, 95th percentile and max over many saves, and how many syncs each save makes.
//
//   game      Kobal_Sqlite::saveUserData as the game ships it: one connection kept open, the UPDATE
//             prepared once, a write-ahead log synced in full at each commit
//   before    how every save worked before: the file inspected, a connection opened, the UPDATE prepared,
//             bound, stepped and finalised, the connection closed; rollback journal, full sync
//   floor     SQLite's best path for the same durable update: a raw prepared UPDATE on a kept connection,
//             write-ahead log synced in full, nothing else
//
// Syncs are counted by a file system shim around SQLite's own (every xSync of the database, its journal
// and its log). The folder is a fresh one under --dir (default: the system's temp folder); use a real disk.
//
//   bench-save [--saves N] [--rounds R] [--dir DIR]
#include "Kobal_Sqlite.h"
#include "base/Log.h"
#include "io/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// --- sync counting --------------------------------------------------------------------------------------

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_counting{};
sqlite3_io_methods g_methods{};
const sqlite3_io_methods* g_realMethods = nullptr;
long g_syncs = 0;

struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f)->real;
}

int countingOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<CountingFile*>(file);
    f->real = static_cast<sqlite3_file*>(std::calloc(1, static_cast<size_t>(g_real->szOsFile)));
    int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        std::free(f->real);
        f->base.pMethods = nullptr;
        return rc;
    }
    if (!g_realMethods) {
        g_realMethods = f->real->pMethods;
        g_methods = *g_realMethods;
        g_methods.xClose = [](sqlite3_file* x) {
            sqlite3_file* r = realOf(x);
            int result = r->pMethods->xClose(r);
            std::free(r);
            return result;
        };
        g_methods.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) {
            return realOf(x)->pMethods->xRead(realOf(x), b, n, o);
        };
        g_methods.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) {
            return realOf(x)->pMethods->xWrite(realOf(x), b, n, o);
        };
        g_methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 s) {
            return realOf(x)->pMethods->xTruncate(realOf(x), s);
        };
        g_methods.xSync = [](sqlite3_file* x, int syncFlags) {
            ++g_syncs;
            return realOf(x)->pMethods->xSync(realOf(x), syncFlags);
        };
        g_methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) {
            return realOf(x)->pMethods->xFileSize(realOf(x), s);
        };
        g_methods.xLock = [](sqlite3_file* x, int l) { return realOf(x)->pMethods->xLock(realOf(x), l); };
        g_methods.xUnlock = [](sqlite3_file* x, int l) { return realOf(x)->pMethods->xUnlock(realOf(x), l); };
        g_methods.xCheckReservedLock = [](sqlite3_file* x, int* r) {
            return realOf(x)->pMethods->xCheckReservedLock(realOf(x), r);
        };
        g_methods.xFileControl = [](sqlite3_file* x, int op, void* a) {
            return realOf(x)->pMethods->xFileControl(realOf(x), op, a);
        };
        g_methods.xSectorSize = [](sqlite3_file* x) { return realOf(x)->pMethods->xSectorSize(realOf(x)); };
        g_methods.xDeviceCharacteristics = [](sqlite3_file* x) {
            return realOf(x)->pMethods->xDeviceCharacteristics(realOf(x));
        };
        g_methods.xShmMap = [](sqlite3_file* x, int r, int s, int e, void volatile** out) {
            return realOf(x)->pMethods->xShmMap(realOf(x), r, s, e, out);
        };
        g_methods.xShmLock = [](sqlite3_file* x, int o, int n, int fl) {
            return realOf(x)->pMethods->xShmLock(realOf(x), o, n, fl);
        };
        g_methods.xShmBarrier = [](sqlite3_file* x) { realOf(x)->pMethods->xShmBarrier(realOf(x)); };
        g_methods.xShmUnmap = [](sqlite3_file* x, int d) {
            return realOf(x)->pMethods->xShmUnmap(realOf(x), d);
        };
        g_methods.iVersion = 2; // no memory-mapped reads: they would bypass the shim
        g_methods.xFetch = nullptr;
        g_methods.xUnfetch = nullptr;
    }
    f->base.pMethods = &g_methods;
    return SQLITE_OK;
}

void installCountingVfs() {
    g_real = sqlite3_vfs_find(nullptr);
    g_counting = *g_real;
    g_counting.zName = "bench-counting";
    g_counting.szOsFile = static_cast<int>(sizeof(CountingFile));
    g_counting.xOpen = countingOpen;
    g_counting.pAppData = nullptr;
    sqlite3_vfs_register(&g_counting, 1);
}

// --- timing ---------------------------------------------------------------------------------------------

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
    double syncsPerSave = 0;
};

Figures measure(int saves, const std::function<bool(int)>& save) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(saves));
    const long syncsBefore = g_syncs;
    for (int i = 0; i < saves; ++i) {
        const double start = nowMs();
        if (!save(i)) {
            std::fprintf(stderr, "bench-save: save %d failed\n", i);
            std::exit(1);
        }
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    Figures f;
    f.median = times[times.size() / 2];
    f.p95 = times[std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1)];
    f.max = times.back();
    f.syncsPerSave = static_cast<double>(g_syncs - syncsBefore) / saves;
    return f;
}

const char* const kUpdate = "update kobal_slotmachine_table set name=?1, money=?2, bonusLevel=?3, "
                            "bonusRemainTime=?4, isSoundOpen=?5, day=?6, isDailyBonusUsed=?7, isRateUsed=?8, "
                            "remainAdTouchTime=?9, canTouchAdRemainTime=?10, expLevel=?11, currentExp=?12, "
                            "currentDailyBonusIndex=?13, isDailyBonusGet=?14 where ID=0";

void bindRecord(sqlite3_stmt* st, const Kobal_Sqlite& r) {
    sqlite3_bind_text(st, 1, r.name, -1, SQLITE_STATIC);
    const int ints[] = {r.money,
                        r.bonusLevel,
                        r.bonusRemainTime,
                        r.isSoundOpen ? 1 : 0,
                        r.day,
                        r.isDailyBonusUsed ? 1 : 0,
                        r.isRateUsed ? 1 : 0,
                        r.remainAdTouchTime,
                        r.canTouchAdRemainTime,
                        r.expLevel,
                        r.currentExp,
                        r.currentDailyBonusIndex,
                        r.isDailyBonusGet ? 1 : 0};
    for (int i = 0; i < 13; ++i) {
        sqlite3_bind_int(st, i + 2, ints[i]);
    }
}

// The whole of a save as it was: the file looked at, opened, the statement prepared, run, the lot closed.
bool saveAsBefore(const Kobal_Sqlite& r) {
    struct stat st {};
    if (::stat(r.dbPath.c_str(), &st) != 0) {
        return false;
    }
    std::FILE* in = std::fopen(r.dbPath.c_str(), "rb");
    char header[16];
    const bool read = in && std::fread(header, 1, sizeof header, in) == sizeof header;
    if (in) {
        std::fclose(in);
    }
    sqlite3* db = nullptr;
    if (!read || sqlite3_open_v2(r.dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 3000);
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, kUpdate, -1, &statement, nullptr) == SQLITE_OK;
    if (ok) {
        bindRecord(statement, r);
        ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

struct Options {
    int saves = 2000;
    int rounds = 3;
    std::string dir;
};

// A fresh data folder with a new player's record, the store started on it.
Kobal_Sqlite* freshStore(const std::string& root, const std::string& name) {
    const std::string dir = root + "/" + name + "/";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    ke::FileUtils::getInstance()->setWritablePath(dir);
    Kobal_Sqlite::resetForTests();
    Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
    if (!store->init()) {
        std::fprintf(stderr, "bench-save: cannot start the record in %s\n", dir.c_str());
        std::exit(1);
    }
    store->setName("Lucky Lin");
    return store;
}

void print(const char* what, const Figures& f, double reference) {
    std::printf("%-8s median %7.3f ms  p95 %7.3f ms  max %7.3f ms  syncs/save %5.2f  median/game %5.2f\n",
                what, f.median, f.p95, f.max, f.syncsPerSave, f.median / reference);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    const char* tmp = std::getenv("TMPDIR");
    o.dir = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--saves") {
            o.saves = std::max(10, std::atoi(argv[i + 1]));
        } else if (a == "--rounds") {
            o.rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--dir") {
            o.dir = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: bench-save [--saves N] [--rounds R] [--dir DIR]\n");
            return 2;
        }
    }
    ke::Log::setConsoleEnabled(false);
    installCountingVfs();
    const std::string root = o.dir + "/bench-save-" + std::to_string(::getpid());
    std::printf("bench-save: %d saves a round, %d rounds, in %s\n", o.saves, o.rounds, root.c_str());

    for (int round = 1; round <= o.rounds; ++round) {
        // The game's path.
        Kobal_Sqlite* store = freshStore(root, "game");
        const Figures game = measure(o.saves, [store](int i) {
            store->money = 50000 + i;
            return store->saveUserData();
        });
        store->closeDatabase();

        // As before: a rollback journal (the folder's database made without the log), a connection a save.
        store = freshStore(root, "before");
        store->closeDatabase();
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2(store->dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "pragma journal_mode=delete", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        const Figures before = measure(o.saves, [store](int i) {
            store->money = 50000 + i;
            return saveAsBefore(*store);
        });

        // SQLite's own best path for the same durable update.
        store = freshStore(root, "floor");
        const std::string path = store->dbPath;
        store->closeDatabase();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "pragma journal_mode=wal; pragma synchronous=full", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v3(db, kUpdate, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        const Figures floor = measure(o.saves, [store, st, db](int i) {
            store->money = 50000 + i;
            bindRecord(st, *store);
            const bool ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
            sqlite3_reset(st);
            return ok;
        });
        sqlite3_finalize(st);
        sqlite3_close(db);

        std::printf("round %d\n", round);
        print("game", game, game.median);
        print("before", before, game.median);
        print("floor", floor, game.median);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
