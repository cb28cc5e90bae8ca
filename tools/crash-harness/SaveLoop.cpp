/*
 * Carries on from whatever step the store holds, saving one planned record after another and
 * reporting progress on stdout. It returns 3 when the store does not start, 4 when a save fails
 * and 0 once maxSteps records are saved.
 */
#include "SaveLoop.h"

#include "PlannedRecord.h"

#include "Kobal_Sqlite.h"
#include "base/Log.h"
#include "io/FileUtils.h"

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace crash {

namespace {

// One line to stdout in one write, so that a kill never leaves half of it.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) {
        // vsnprintf returns the length the whole line would have had, so a longer one is cut to
        // the 511 characters in the buffer.
        size_t length = std::min(static_cast<size_t>(n), sizeof line - 1);
        (void)!::write(STDOUT_FILENO, line, length);
    }
}

} // namespace

int runSaveLoop(const std::string& dataDir, int maxSteps) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the driver
    ke::FileUtils::getInstance()->setWritablePath(dataDir);
    Kobal_Sqlite* store = Kobal_Sqlite::getInstance();
    say("start\n");
    if (!store->init()) {
        say("init failed\n");
        return 3;
    }
    // Taken before the loop, as applyTo overwrites the store's fields.
    const Record read = recordOf(*store);
    const int first = stepOf(read);
    say("ready %d %" PRIx64 "\n", first, read.digest());
    for (int step = first + 1; step <= first + maxSteps; ++step) {
        const Record next = plannedRecord(step);
        applyTo(next, *store);
        if (!store->saveUserData()) {
            say("save failed %d\n", step);
            return 4;
        }
        // A kill between the save and this line leaves the file one step ahead of the last ack.
        say("ack %d money %d level %d name %zu bytes\n", step, next.money, next.expLevel, next.name.size());
    }
    return 0;
}

} // namespace crash
