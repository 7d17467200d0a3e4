// SPDX-License-Identifier: MIT
#pragma once
// The requests from outside to end the program: SIGINT (Ctrl+C in a
// terminal), SIGTERM (a session that ends, a process manager) and SIGHUP (a
// terminal that closes). Instead of ending the process where it stands, they
// become a request the engine takes at its next look at its messages, so
// that it ends as the `end` command ends it: the player's files written, the
// temporary folder removed.
//
// The signals are blocked in every thread and taken by a watcher thread of
// this object. A second request, or a run that has not ended within
// kEndGraceMs of the first (a scenario looping without ever waiting), ends
// the process as the signal would have. A child made by fork() gets them
// unblocked at once; a program a library starts through posix_spawn, or
// after setting its own mask (the desktop bus's autolaunch, only when there
// is no session bus), inherits them blocked.
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace velk::platform {

class EndSignals {
public:
    // Writing the player's files takes milliseconds; a run still going after
    // this long is not going to look at its messages.
    static constexpr std::chrono::milliseconds kEndGraceMs{3000};

    // Blocks the signals in the calling thread, and so in every thread it
    // starts afterwards: made before any other thread exists.
    EndSignals();
    // Stops the watcher and unblocks the signals.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal asked for, 0 while none was.
    int requested() const { return requested_.load(std::memory_order_acquire); }
    // The program's end once the engine has ended on a request: the process
    // ends by the signal, as its parent expects of a program it signalled.
    [[noreturn]] void endBySignal(int signal);

private:
    void watch();
    void stopWatcher();

    std::atomic<int> requested_{0};
    int signalFd_ = -1;
    int stopFd_ = -1;  // an eventfd: written to end the watcher
    std::thread watcher_;
};

// The name of an end signal for the trace ("SIGTERM").
inline const char* endSignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal";
    }
}

}  // namespace velk::platform
