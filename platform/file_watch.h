// SPDX-License-Identifier: MIT
#pragma once
// Watching the game folder for changes to its scenario files, for an author
// who edits them while the game runs.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velk::platform {

// A name the engine reads the scenario from: N.txt for 0 to 99 (no leading
// zero), velkscn.dat or velk_sec.dat, in any letter case.
bool isScenarioFileName(std::string_view name);

// Changes to the scenario files of one folder (written and closed, moved in
// or out, removed), seen through inotify. Other files of the folder (saves,
// pictures, an editor's swap files) do not count.
class ScenarioWatch {
public:
    // Inactive when the system gives no watch (then nothing ever changes).
    explicit ScenarioWatch(const std::filesystem::path& folder);
    ~ScenarioWatch();
    ScenarioWatch(const ScenarioWatch&) = delete;
    ScenarioWatch& operator=(const ScenarioWatch&) = delete;

    bool active() const { return fd_ >= 0; }
    // True once for each burst of changes, when the files have rested for
    // kSettleMs since its last one: an editor that writes a file in steps
    // (a backup, the file, a rename) makes one change. `nowMs` is any clock
    // in milliseconds; never blocks.
    bool poll(std::uint32_t nowMs);

    // Editors finish a save within a few milliseconds; 150 ms is well
    // inside the time an author takes to look back at the game.
    static constexpr std::uint32_t kSettleMs = 150;

private:
    int fd_ = -1;
    bool changed_ = false;
    std::uint32_t lastChange_ = 0;
};

}  // namespace velk::platform
