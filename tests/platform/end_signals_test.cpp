// SPDX-License-Identifier: MIT
// The requests to end from outside: taken as a request while the program
// looks at them, and the process's end by the signal when it does not.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/end_signals.h"

namespace velk::platform {
namespace {

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int statusOfChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(EndSignals, ARequestIsTakenAndTheProcessEndsByItsSignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(endSignalName(signal));
        const int status = statusOfChild([signal] {
            EndSignals signals;
            kill(getpid(), signal);
            // Taken as a request: the process goes on.
            for (int i = 0; i < 1000 && signals.requested() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (signals.requested() != signal) _exit(1);
            signals.endBySignal(signal);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(EndSignals, AProgramThatNeverLooksEndsAfterTheGraceTime) {
    const int status = statusOfChild([] {
        EndSignals signals;
        kill(getpid(), SIGTERM);
        // Never looks: stuck for far longer than the grace time.
        std::this_thread::sleep_for(EndSignals::kEndGraceMs * 10);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(EndSignals, WithoutARequestNothingChanges) {
    const int status = statusOfChild([] {
        {
            EndSignals signals;
            if (signals.requested() != 0) _exit(1);
        }
        // Gone with the object: the signals have their default action again.
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        if (sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGINT) || sigismember(&blocked, SIGHUP)) _exit(2);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velk::platform
