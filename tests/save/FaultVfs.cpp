/*
 * Wraps SQLite's default file system in a second one that counts calls and makes chosen ones fail,
 * while the real one does the actual work. SQLite enters through the function pointers in g_vfs;
 * vfsOpen builds a wrapper around each real file, and later calls on that file arrive through
 * kFileMethods, which unwraps it and forwards. The counters, the armed fault and the unlock
 * observer sit in one process-wide State shared by all connections. install() must run before the
 * connections to be tested are opened, and they must be closed before uninstall(), which clears
 * the pointer that the vfs functions forward to.
 */
#include "FaultVfs.h"

#include <cstddef>
#include <cstring>
#include <sqlite3.h>

namespace kt {

namespace {

struct State {
    // Doubles as the installed flag: null means the wrapper is not registered.
    sqlite3_vfs* real = nullptr;
    FaultCounts counts;
    bool armed = false;
    FaultKind kind = FaultKind::Read;
    // Compared with the counter of the armed kind alone, so calls of other kinds do not bring the
    // fault nearer.
    int k = 0;
    bool sticky = false;
    bool fired = false;
    std::function<void()> unlockObserver;
};

State& state() {
    static State s;
    return s;
}

// Counts one call of `counted` and says whether the armed fault makes it fail.
bool failCall(FaultKind counted, int& counter) {
    // The counter goes up before the comparison, so k is 1-based and failed calls are counted too.
    // With k = 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless the fault is
    // sticky. An armed Busy fault matches calls counted as Lock, since both act on the same
    // operation.
    State& s = state();
    ++counter;
    bool matches =
        s.armed && (s.kind == counted || (counted == FaultKind::Lock && s.kind == FaultKind::Busy));
    if (!matches || counter < s.k || (counter > s.k && !s.sticky)) {
        return false;
    }
    s.fired = true;
    return true;
}

struct FaultFile {
    // Must stay the first member: SQLite holds a pointer to this base, and the file functions cast
    // it back to FaultFile.
    sqlite3_file base;
    sqlite3_file* real; // the real file's object, stored right after this one
    bool mainDb;
};

// Rounded up to a multiple of 8 so that the real file's object placed behind the header is
// aligned: a 12-byte struct gives (12 + 7) / 8 * 8 = 16, a 24-byte one stays 24.
constexpr int kHeaderSize = static_cast<int>((sizeof(FaultFile) + 7) / 8 * 8);

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

int fileClose(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (failCall(FaultKind::Read, state().counts.read)) {
        return SQLITE_IOERR_READ;
    }
    sqlite3_file* real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (failCall(FaultKind::Write, state().counts.write)) {
        return SQLITE_IOERR_WRITE;
    }
    sqlite3_file* real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

int fileSync(sqlite3_file*, int) {
    if (failCall(FaultKind::Sync, state().counts.sync)) {
        return SQLITE_IOERR_FSYNC;
    }
    return SQLITE_OK; // counted, not passed on (see the header)
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

int fileLock(sqlite3_file* file, int level) {
    if (failCall(FaultKind::Lock, state().counts.lock)) {
        // failCall returned true, so kind is either Lock or Busy here and picks the error code.
        return state().kind == FaultKind::Busy ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
    }
    sqlite3_file* real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int fileUnlock(sqlite3_file* file, int level) {
    sqlite3_file* real = realOf(file);
    int rc = real->pMethods->xUnlock(real, level);
    State& s = state();
    // Runs only after the real unlock has succeeded, so the observer can take locks of its own on
    // the file. A drop to a shared lock does not count, nor does unlocking a journal.
    if (rc == SQLITE_OK && level == SQLITE_LOCK_NONE && reinterpret_cast<FaultFile*>(file)->mainDb &&
        s.unlockObserver) {
        s.unlockObserver();
    }
    return rc;
}

int fileCheckReservedLock(sqlite3_file* file, int* result) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, result);
}

int fileControl(sqlite3_file* file, int op, void* arg) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}

int fileSectorSize(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int fileDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    sqlite3_file* real = realOf(file);
    // kFileMethods announces version 3 whatever the real file supports, so the version has to be
    // checked here. Older method tables end before the shared memory entries, and reading those
    // would run past the table.
    if (real->pMethods->iVersion < 2) {
        return SQLITE_IOERR_SHMMAP;
    }
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->iVersion < 2 ? SQLITE_IOERR_SHMLOCK
                                        : real->pMethods->xShmLock(real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    if (real->pMethods->iVersion >= 2) {
        real->pMethods->xShmBarrier(real);
    }
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->iVersion < 2 ? SQLITE_OK : real->pMethods->xShmUnmap(real, deleteFlag);
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    sqlite3_file* real = realOf(file);
    // A null page with SQLITE_OK tells SQLite that no mapping is available, and it falls back to
    // an ordinary read.
    if (real->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return real->pMethods->xFetch(real, offset, amount, out);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->iVersion < 3 ? SQLITE_OK : real->pMethods->xUnfetch(real, offset, pointer);
}

const sqlite3_io_methods kFileMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<FaultFile*>(file);
    // SQLite calls xClose after an open, even a failed one, if pMethods is set. It therefore
    // starts as null, and an injected failure returns with nothing to close.
    wrapper->base.pMethods = nullptr;
    wrapper->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeaderSize);
    wrapper->real->pMethods = nullptr;
    wrapper->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (failCall(FaultKind::Open, state().counts.open)) {
        return SQLITE_CANTOPEN;
    }
    sqlite3_vfs* real = state().real;
    int rc = real->xOpen(real, name, wrapper->real, flags, outFlags);
    // Tests the real file's methods rather than rc: an open that failed but set them still needs
    // its xClose, which reaches it through fileClose.
    if (wrapper->real->pMethods) {
        wrapper->base.pMethods = &kFileMethods;
    }
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    // The real file system is handed its own object, not the wrapper's, because it may keep
    // private data there. The other forwarding functions below do the same.
    return state().real->xDelete(state().real, name, syncDir);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return state().real->xAccess(state().real, name, flags, result);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return state().real->xFullPathname(state().real, name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return state().real->xDlOpen(state().real, name);
}

void vfsDlError(sqlite3_vfs*, int size, char* message) {
    state().real->xDlError(state().real, size, message);
}

void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return state().real->xDlSym(state().real, handle, symbol);
}

void vfsDlClose(sqlite3_vfs*, void* handle) {
    state().real->xDlClose(state().real, handle);
}

int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return state().real->xRandomness(state().real, size, out);
}

int vfsSleep(sqlite3_vfs*, int microseconds) {
    return microseconds; // the busy handler's waits pass at once
}

int vfsCurrentTime(sqlite3_vfs*, double* now) {
    return state().real->xCurrentTime(state().real, now);
}

int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return state().real->xGetLastError(state().real, size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return state().real->xCurrentTimeInt64(state().real, now);
}

// SQLite keeps this pointer in its list while registered, so the object needs static lifetime.
sqlite3_vfs g_vfs;

} // namespace

const char* faultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Open:
        return "open";
    case FaultKind::Read:
        return "read";
    case FaultKind::Write:
        return "write";
    case FaultKind::Sync:
        return "sync";
    case FaultKind::Lock:
        return "lock";
    case FaultKind::Busy:
        return "busy";
    }
    // Reached only by a value outside the enum. The tests capitalise the first letter of these
    // names to build test names, so each must start with a lowercase letter.
    return "?";
}

int FaultCounts::of(FaultKind kind) const {
    switch (kind) {
    case FaultKind::Open:
        return open;
    case FaultKind::Read:
        return read;
    case FaultKind::Write:
        return write;
    case FaultKind::Sync:
        return sync;
    case FaultKind::Lock:
    case FaultKind::Busy:
        return lock;
    }
    return 0;
}

void FaultVfs::install() {
    State& s = state();
    // A second install would find the wrapper itself as the default and make it forward to itself
    // without end.
    if (s.real) {
        return;
    }
    s.real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    // SQLite allocates this many bytes per file, so it must cover the header and the real file's
    // object: a header of 24 and a real size of 100 make 124.
    g_vfs.szOsFile = kHeaderSize + s.real->szOsFile;
    g_vfs.mxPathname = s.real->mxPathname;
    g_vfs.zName = "kobal-fault";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The real file system stays registered under its own name, which lets the tests bypass the
    // wrapper by asking for "unix".
    sqlite3_vfs_register(&g_vfs, 1);
    reset();
}

void FaultVfs::uninstall() {
    State& s = state();
    if (!s.real) {
        return;
    }
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(s.real, 1);
    s.real = nullptr;
}

// Leaves the unlock observer in place; kind, k and sticky keep old values, which are ignored while
// armed is false.
void FaultVfs::reset() {
    State& s = state();
    s.counts = FaultCounts{};
    s.armed = false;
    s.fired = false;
}

void FaultVfs::arm(FaultKind kind, int k, bool sticky) {
    // Clears the counters first, so k counts from this moment and not from earlier calls.
    reset();
    State& s = state();
    s.armed = true;
    s.kind = kind;
    s.k = k;
    s.sticky = sticky;
}

// Keeps the counts and the fired flag, so a test can disarm, then ask fired(), and carry on with
// working I/O.
void FaultVfs::disarm() {
    state().armed = false;
}

FaultCounts FaultVfs::counts() {
    return state().counts;
}

bool FaultVfs::fired() {
    return state().fired;
}

void FaultVfs::setUnlockObserver(std::function<void()> observer) {
    // The observer stays until replaced, so one that captures locals by reference must be cleared
    // before they go out of scope. A nullptr becomes an empty function, which fileUnlock skips.
    state().unlockObserver = std::move(observer);
}

} // namespace kt
