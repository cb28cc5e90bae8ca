// FaultVfs: an SQLite file system that fails the k-th call of one kind, for the save's fault tests.
//
// Installed as the default file system, it wraps the one SQLite had (the unix one), so every connection
// the store opens goes through it without the store knowing. It counts the calls of each kind (file
// opens, reads, writes, syncs, lock upgrades) over every file it opens, the database and its journal;
// an armed fault makes the k-th call of its kind fail (and, when sticky, every later one too) with the
// error the real call would give: SQLITE_CANTOPEN, SQLITE_IOERR_READ, SQLITE_IOERR_WRITE,
// SQLITE_IOERR_FSYNC, SQLITE_IOERR_LOCK, or SQLITE_BUSY as if another process held the lock.
//
// To stay fast on any disk, syncs are counted but not passed on (nothing here survives a power cut, and
// nothing here needs to), and the busy handler's sleeps return at once.
#pragma once

#include <functional>
#include <ostream>

namespace kt {

enum class FaultKind { Open, Read, Write, Sync, Lock, Busy };

const char* faultKindName(FaultKind kind);
inline void PrintTo(FaultKind kind, std::ostream* out) {
    *out << faultKindName(kind);
}

struct FaultCounts {
    int open = 0;
    int read = 0;
    int write = 0;
    int sync = 0;
    int lock = 0; // Lock and Busy faults both count lock calls

    int of(FaultKind kind) const;
};

class FaultVfs {
public:
    // Registers the file system as SQLite's default; uninstall() gives the default back.
    static void install();
    static void uninstall();

    // Counts from zero with no fault armed.
    static void reset();
    // The k-th call (from 1, counted since reset) of `kind` fails, and every later one too when `sticky`.
    static void arm(FaultKind kind, int k, bool sticky);
    static void disarm();
    static FaultCounts counts();
    // The armed fault has made a call fail.
    static bool fired();

    // Called after a connection has released its last lock on a database file (a transaction is over
    // and what it committed is in the file), or nullptr for none. It may open connections of its own:
    // they do not go through this file system.
    static void setUnlockObserver(std::function<void()> observer);
};

} // namespace kt
