// SPDX-License-Identifier: MIT
// The program's entry: the end signals are taken before any thread starts,
// and a run that one of them ended ends the process by that signal.
#include "engine/app/program.h"
#include "platform/end_signals.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // Before any thread: every thread started later keeps the signals blocked.
    velk::platform::EndSignals endSignals;
    const int status = velk::shell::velkoraMain(argc, argv, &endSignals);
    // Ended on a request from outside: everything is written and closed; the
    // process ends by the signal that asked.
    if (const int signal = endSignals.requested()) endSignals.endBySignal(signal);
#ifdef __EMSCRIPTEN__
    // In a page, main has handed control back to the browser at its first
    // sleep: its return reaches no caller, and the page learns of the end
    // only from an explicit exit.
    std::exit(status);
#else
    return status;
#endif
}
