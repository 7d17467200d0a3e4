// SPDX-License-Identifier: MIT
// The error box: the message, the place in the scenario and the lines before
// it; then the end of the engine.
#include "engine/core/error_report.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "platform/encoding.h"

namespace velk::shell {

namespace {

// Bounds that keep the whole text within the 2,000-byte message buffer.
constexpr std::size_t kMaxCallerText = 1024;
constexpr std::size_t kMaxContextLine = 256;

// Cuts at most `limit` bytes without splitting a two-byte character.
std::size_t cutLength(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s.size();
    std::size_t n = 0;
    while (n < limit) {
        std::size_t step = platform::isLeadByte(static_cast<unsigned char>(s[n])) ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    return n;
}

}  // namespace

// The box text: caller's text, blank line, "N.txt line:L", then the context:
// the two lines before the current one after `|`, the current one up to the
// place of the error after `>`.
std::string buildErrorText(const Engine& e, std::string_view text) {
    const auto& buf = e.script.buffer;
    std::string out(text.substr(0, cutLength(text, kMaxCallerText)));
    out += "\n\n";
    std::int32_t length = buf.bytes.empty() ? 0 : buf.length;
    std::int32_t pos = std::clamp(buf.position, 0, length);
    auto fl = script::positionToFileLine(e, pos);
    out += formatMessage("%d.txt line:%d\n", fl.file, fl.line);
    if (buf.bytes.empty()) return out;

    // The last three line breaks before the position; the start of the
    // scenario stands in for missing ones.
    std::array<std::int32_t, 3> breaks{-1, -1, -1};  // last, second, third
    int found = 0;
    for (std::int32_t i = pos - 1; i >= 0 && found < 3; --i)
        if (buf.bytes[static_cast<std::size_t>(i)] == '\n') breaks[static_cast<std::size_t>(found++)] = i;
    std::int32_t from = found == 3 ? breaks[2] : 0;

    std::string_view all(reinterpret_cast<const char*>(buf.bytes.data()), static_cast<std::size_t>(pos));
    std::size_t lineStart = static_cast<std::size_t>(from);
    while (lineStart < all.size()) {
        std::size_t lf = all.find('\n', lineStart);
        bool hasBreak = lf != std::string_view::npos;
        std::size_t end = hasBreak ? lf : all.size();
        std::string_view line = all.substr(lineStart, end - lineStart);
        out.append(line.substr(0, cutLength(line, kMaxContextLine)));
        if (!hasBreak) break;
        out += '\n';
        out += static_cast<std::int32_t>(lf) == breaks[0] ? '>' : '|';
        lineStart = lf + 1;
    }
    return out;
}

void reportError(Engine& e, std::string_view title, std::string_view text) {
    // Checking mode: the checker reports it and goes on with the next line.
    if (script::checking(e)) throw script::CheckError{std::string(title), std::string(text)};
    e.up.errorSave(e);
    e.shell.instanceLock.release();
    std::string box = buildErrorText(e, text);
    if (!e.shell.options.headless) std::cerr << platform::cp932ToUtf8(title) << '\n' << platform::cp932ToUtf8(box) << '\n';
    trace(e, "error", platform::cp932ToUtf8(title) + " " + platform::cp932ToUtf8(text));
    // The sound goes on under the box, and stops without a fade once the
    // player has read it.
    e.backend->messageBox(title, box, platform::BoxKind::Error, platform::BoxButtons::Ok);
    e.up.stopAllSounds(e);
    shutdownEngine(e, kExitError);
}

void setWindowTitle(Engine& e, std::string_view cp932Title) {
    e.backend->setTitle(cp932Title);
    traceCp932(e, "title", cp932Title);
}

void showDebugTitle(Engine& e) {
    if (!e.shell.debug.titleDisplay) return;
    platform::Backend* b = e.backend;
    bool held = b->isForeground() && b->isKeyHeld(platform::KeyCtrl) &&
                (!e.shell.debug.ctrlAlt || b->isKeyHeld(platform::KeyAlt));
    if (e.input.skipMode || held) {
        setWindowTitle(e, "---");
        return;
    }
    auto fl = script::positionToFileLine(e, e.script.buffer.position);
    setWindowTitle(e, formatMessage("(DebugMode) %d.txt line:%d", fl.file, fl.line));
}

}  // namespace velk::shell
