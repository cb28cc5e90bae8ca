// The player record's reader on an arbitrary database file: the start must never crash, and a record it
// reads must be one the game can play with (a level it can pay, experience below that level's need, a
// wallet of 0 or more, a name of at most 64 bytes); a save after it must leave a file the next start reads.
#include "ExpProgressBar.h"
#include "FuzzSupport.h"
#include "Kobal_Sqlite.h"
#include "io/FileUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void checkRecord(const Kobal_Sqlite* r) {
    check(r->expLevel >= 1 && r->expLevel <= Kobal_Sqlite::maxLevel());
    check(r->currentExp >= 0 && r->currentExp < ExpProgressBar::getLevelUpTotalExp(r->expLevel));
    check(r->money >= 0);
    check(r->name && std::strlen(r->name) <= static_cast<size_t>(Kobal_Sqlite::kMaxNameBytes));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    ke::FileUtils::getInstance()->setWritablePath(kf::scratchDir());
    Kobal_Sqlite::setBusyTimeoutForTests(0); // nothing else holds the file
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kobal_Sqlite::resetForTests(); // closes the last input's connection
    const std::string db = kf::scratchDir() + "KobalDataBaseFile/slotMachine.db";
    ::unlink((db + "-wal").c_str());
    ::unlink((db + "-shm").c_str());
    ::unlink((db + "-journal").c_str());
    kf::writeFile(db, data, size);
    Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
    if (store->init()) {
        checkRecord(store);
        store->money = store->money / 2 + 1;
        const int money = store->money;
        if (store->saveUserData()) {
            Kobal_Sqlite::resetForTests();
            store = Kobal_Sqlite::getInstance();
            check(store->init());
            checkRecord(store);
            check(store->money == money);
        }
    } else {
        check(!store->canSave());
        check(!store->saveUserData()); // never writes a record it did not read
    }
    return 0;
}
