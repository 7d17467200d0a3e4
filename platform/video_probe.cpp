// SPDX-License-Identifier: MIT
#include "platform/video_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace velk::platform {
namespace {

// What the child does: SDL's video and a hidden window, then the end,
// without the parent's exit handlers (they belong to the parent's state).
[[noreturn]] void tryVideo() {
    // A crash here is the answer: it ends the child by its signal (not by a
    // handler a sanitizer or library put in place) and leaves no core dump.
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
    ::prctl(PR_SET_DUMPABLE, 0);
    // SDL's own complaints come from the real start once more.
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    int status = 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN) != nullptr)
        status = 0;
    ::_exit(status);
}

// Waits until the child's end of `pipe` closes (the child has ended), at
// most `limit`; false when it did not in time.
bool awaitEnd(int readEnd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{readEnd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;  // POLLHUP: the only writer is gone
        if (r < 0 && errno != EINTR) return true;  // cannot wait: waitpid below does
    }
}

}  // namespace

std::optional<std::string> trialVideoStart(std::chrono::milliseconds limit) {
    // The child holds the write end; the parent sees it close as the child
    // ends, however it ends. Close-on-exec: a program SDL might start in the
    // child does not keep it open.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(ends[0]);
        tryVideo();
    }
    ::close(ends[1]);
    const bool ended = awaitEnd(ends[0], limit);
    ::close(ends[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    if (!ended)
        return "SDL's video start did not end within " + std::to_string(limit.count() / 1000) + " s (in a trial start)";
    if (WIFSIGNALED(status))
        return std::string("SDL's video start dies on it (") + ::strsignal(WTERMSIG(status)) + " in a trial start)";
    return std::nullopt;
}

}  // namespace velk::platform
