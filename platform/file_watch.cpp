// SPDX-License-Identifier: MIT
#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace velk::platform {

// Opens a non-blocking inotify descriptor that poll() drains on each call; a failure at either
// step leaves fd_ at -1, so active() is false and poll() returns at once.
ScenarioWatch::ScenarioWatch(const std::filesystem::path& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // Not IN_MODIFY: it comes for every write while the file is half done.
    constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
    if (::inotify_add_watch(fd_, folder.c_str(), kEvents) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ScenarioWatch::~ScenarioWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool ScenarioWatch::poll(std::uint32_t nowMs) {
    if (fd_ < 0) return false;
    // Room for many events at once; each is a header and its name.
    alignas(inotify_event) std::array<char, 16 * (sizeof(inotify_event) + 256)> events;
    for (;;) {
        const ssize_t n = ::read(fd_, events.data(), events.size());
        // With nothing queued, the non-blocking read fails instead of waiting, which ends the
        // loop.
        if (n <= 0) break;
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(n);) {
            inotify_event header;
            std::memcpy(&header, events.data() + at, sizeof header);
            const char* name = events.data() + at + sizeof header;
            // The kernel's len counts the null padding after the name, so strnlen finds the real
            // end while the step to the next event uses the full len.
            const std::size_t nameRoom = std::min<std::size_t>(header.len, static_cast<std::size_t>(n) - at - sizeof header);
            if (nameRoom > 0 && isScenarioFileName(std::string_view(name, strnlen(name, nameRoom)))) {
                changed_ = true;
                lastChange_ = nowMs;
            }
            at += sizeof header + header.len;
        }
    }
    // Unsigned subtraction stays right when the clock wraps: a change at 0xFFFFFFF0 polled at 0x90
    // gives 160, past the 150 limit.
    if (!changed_ || nowMs - lastChange_ < kSettleMs) return false;
    changed_ = false;
    return true;
}

}  // namespace velk::platform
