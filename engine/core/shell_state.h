// SPDX-License-Identifier: MIT
#pragma once
// The shell's state: what the program entry decided for the whole run, the
// screen size, the menu bar and the debug aids.
#include <chrono>
#include <cstdio>
#include <memory>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/end_signals.h"
#include "platform/files.h"
#include "engine/core/author_state.h"
#include "engine/core/menu_resource.h"
#include "platform/platform.h"

namespace velk::shell {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeLimit = 3;

struct DebugFlags {
    bool debugMode = false;     // probe.582 present at start
    bool titleDisplay = false;  // createdebugwindow
    bool ctrlAlt = false;       // ctrlalt
    bool errorSave = false;     // errorsave
};

// Set once by the program entry; never reset.
struct RunOptions {
    bool headless = false;
    std::uint32_t maxTimeMs = 0;  // 0: no limit
    std::filesystem::path screenshotFolder;
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    std::string commandLine;  // kept, not interpreted
    std::optional<std::filesystem::path> audioOut;  // --audio-out: the mixed sound as a WAV file
    bool scenarioUtf8 = false;  // --scenario-encoding utf-8: also files without a byte-order mark
    // --scale and --smooth: for this run, before what the player chose.
    std::optional<platform::WindowScale> scale;
    bool smooth = false;
    bool continueGame = false;  // --continue: the first run starts from the automatic save
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The scenario's own menu bar, built in the define block by resetmenu and
// insertmenu and put up when the block ends; anew at every boot.
struct MenuCustomisation {
    bool customised = false;  // resetmenu was given
    platform::MenuBar bar;
};

struct ShellState {
    RunOptions options;
    std::unique_ptr<std::FILE, FileCloser> traceFile;  // --trace
    platform::TempFolder tempFolder;
    platform::InstanceLock instanceLock;  // one running copy per game folder
    // The program's requests to end from outside (owned by the program; none
    // in an engine a test builds) and the one taken.
    const platform::EndSignals* endSignals = nullptr;
    int endSignalTaken = 0;
    std::uint32_t wallCheckCounter = 0;

    // 640x480, or 800x600 after ";mode800".
    int screenWidth = 640;
    int screenHeight = 480;
    bool fullScreen = false;
    // The window's scale and smoothing as chosen (window.txt, the command
    // line, the menu), and the whole scale the window took for it.
    platform::WindowScale windowScale = platform::WindowScale::Auto;
    bool smoothScaling = false;
    int shownScale = 1;

    // The message being handled and its input values (character code, mouse
    // position or wheel delta).
    platform::MessageKind messageId = platform::MessageKind::Paint;
    int inputValue1 = 0;
    int inputValue2 = 0;

    DebugFlags debug;
    // mode_kanade, for the rest of the process: selections and button waits
    // begin without the pointer move they otherwise post.
    bool modeKanade = false;
    // The two lines of the version box (versionstr replaces them; cp932).
    std::string versionLine1;
    std::string versionLine2;
    // The menu bar: the resource menu or the scenario's own; it outlives
    // boot cycles (a scenario's own bar stays up while its define block
    // builds it again).
    platform::MenuBar menuBar = resources::resourceMenu();
    int currentFontItem = -1;
    // The bar the window was last given (and the trace last showed).
    platform::MenuBar shownMenuBar;
    MenuCustomisation menuCustomisation;
    // The author's reload, start and view (off for a player).
    AuthorState author;
};

}  // namespace velk::shell
