/*
 * Keeps the number of the first SIGINT or SIGTERM in one flag, which the handler sets and the main
 * loop polls, so that no other work is done inside the handler.
 */
#include "platform/QuitSignal.h"

#include <SDL_hints.h>

#include <csignal>
#include <initializer_list>

namespace ke {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void noteSignal(int signal) {
    // The first signal wins: SIGTERM (15) after SIGINT (2) leaves 2.
    if (receivedSignal == 0) {
        receivedSignal = signal;
    }
}

} // namespace

void QuitSignal::install() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART; // the second one is not caught
    for (int signal : {SIGINT, SIGTERM}) {
        sigaction(signal, &action, nullptr);
    }
}

int QuitSignal::received() {
    return receivedSignal;
}

void QuitSignal::clear() {
    receivedSignal = 0;
}

} // namespace ke
