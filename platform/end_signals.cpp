// SPDX-License-Identifier: MIT
#include "platform/end_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace velk::platform {
namespace {

sigset_t endSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

// The default action of `signal` for the whole process, from the calling
// thread.
[[noreturn]] void dieBy(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);  // only when the default action did not end it
}

// Also run in a child a library forks: the program it runs would keep the
// signals blocked for good, unless the library sets the mask itself (the
// desktop bus's autolaunch puts back the mask it forked with). Our own
// programs are started with an empty mask (desktop.cpp).
void unblockEndSignals() {
    const sigset_t set = endSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

EndSignals::EndSignals() {
    const sigset_t set = endSet();
    pthread_atfork(nullptr, nullptr, unblockEndSignals);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) {
        // Without them the signals keep their default action.
        unblockEndSignals();
        return;
    }
    watcher_ = std::thread([this] { watch(); });
}

EndSignals::~EndSignals() {
    stopWatcher();
    unblockEndSignals();
    for (int fd : {signalFd_, stopFd_})
        if (fd >= 0) ::close(fd);
}

void EndSignals::watch() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline{};
    for (;;) {
        int timeout = -1;
        if (requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) dieBy(requested());
            timeout = static_cast<int>(left);
        }
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) continue;  // interrupted: look again
        if (fds[1].revents & POLLIN) return;
        if (!(fds[0].revents & POLLIN)) continue;
        signalfd_siginfo info{};
        if (::read(signalFd_, &info, sizeof info) != sizeof info) continue;
        const int signal = static_cast<int>(info.ssi_signo);
        if (requested()) dieBy(signal);  // asked twice: at once
        deadline = Clock::now() + kEndGraceMs;
        requested_.store(signal, std::memory_order_release);
    }
}

void EndSignals::stopWatcher() {
    if (!watcher_.joinable()) return;
    const std::uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) == sizeof one) watcher_.join();
    else watcher_.detach();
}

void EndSignals::endBySignal(int signal) {
    stopWatcher();
    dieBy(signal);
}

}  // namespace velk::platform
