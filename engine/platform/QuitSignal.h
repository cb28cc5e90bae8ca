// platform: being asked from outside to end (SIGINT from a terminal, SIGTERM from a supervisor or
// `timeout`). The handlers only note the signal; the platform loops (HeadlessRunner, SdlRunner) see it
// before their next frame and end as the game ends anyway, and the program exits with 128 + the signal's
// number. A second signal of the same kind ends the process at once, as if no handler were installed.
//
// Installed before SDL starts, the handlers are ours alone: SDL takes a signal only while it still has the
// default action, and is also told not to.
#pragma once

namespace ke {

class QuitSignal {
public:
    // Handles SIGINT and SIGTERM from now on.
    static void install();
    // The first signal received since install() or clear(), or 0.
    static int received();
    // Forgets a received signal (tests).
    static void clear();
};

} // namespace ke
