// SPDX-License-Identifier: MIT
#include "engine/text/text_module.h"

#include <vector>

#include "engine/core/labels.h"
#include "engine/core/engine.h"
#include "engine/text/buttons.h"
#include "engine/text/click_wait.h"
#include "engine/text/selection.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "engine/core/player_input.h"

namespace velk::text {

// Joins the command tables of the text parts into one list and puts the text state back to its
// starting values. The list is built on the first call and then kept, so the returned span stays
// valid. The boot reset replaces whole groups of state, while the run reset clears only the
// per-run parts of window and waits.
std::span<const script::CommandEntry> textCommands() {
    static const std::vector<script::CommandEntry> all = [] {
        std::vector<script::CommandEntry> v;
        for (auto part : {textWindowCommands(), waitCommands(), selectionCommands(), buttonCommands(), textLogCommands()})
            v.insert(v.end(), part.begin(), part.end());
        return v;
    }();
    return all;
}

void resetTextBoot(Engine& e) {
    TextState& t = e.text;

    t.window = {};
    t.window.defaultFace = defaultFaceName();
    t.window.currentFace = t.window.defaultFace;
    t.window.faceInUse = t.window.currentFace;
    e.images.spriteFont.reset();
    syncTextSpriteFont(e);

    WaitsPerBoot& waits = t.waits;  // the auto-mode delay stays
    waits = {};
    t.kidoku = {};

    t.choiceSettings = {};
    t.choices = {};
    resetButtonsBoot(e);
    t.lookback = {};
    t.speech = {};
}

void resetTextRun(Engine& e) {
    TextState& t = e.text;

    TextWindowPerRun& window = t.window;  // faces, speeds, clickstr and links stay
    window = {};
    window.x2 = e.shell.screenWidth;
    window.y2 = e.shell.screenHeight;
    // The assignment above cleared this member, so it is set again from the current face, which
    // outlives the run.
    window.faceInUse = t.window.currentFace;
    syncTextSpriteFont(e);
    clearTextLayers(e);

    input::stopAllModes(e);
    WaitsPerRun& waits = t.waits;
    waits = {};
    t.speech = {};
    script::clearCallStack(e);
    loadDefaultCursors(e);

    t.log = {};
    // Runs after the log is replaced: with logging on it writes the opening marker, without which
    // textLogPage finds no page.
    flushTextLog(e);

    t.stretchInstant = false;
}

void openRunFace(Engine& e) { e.text.fonts.openFont(e.text.window.currentFace); }

}  // namespace velk::text
