// SPDX-License-Identifier: MIT
// Labels and the call stack.
#include "engine/core/labels.h"

#include <cstring>

#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/check.h"

namespace velk::script {

// Turns label names into scenario positions and keeps the stack of return positions.
// buildLabelTable scans the whole buffer once and fills the table and its name index; findLabel
// and labelPosition then look names up in folded form. In checking mode, jumps, pushes and pops
// leave position and stack alone. Elsewhere the code after a reportErrorf call relies on that call
// not returning.
void clearCallStack(Engine& e) { e.script.callStack.depth = 0; }

void remapStackPositions(std::span<std::int32_t> entries, const std::function<std::int32_t(std::int32_t)>& map) {
    // A loop frame: variable, end, step, the body's position negated.
    constexpr std::size_t kLoopFrame = 4;
    // Going down from the top, the sign of a frame's last entry tells its kind. For 120, 5, 10, 1,
    // -300 the top is negative, so 300 is mapped and four entries are skipped, then 120 is mapped
    // as a return. The loop's variable, end and step are never taken for positions.
    for (std::size_t top = entries.size(); top > 0;) {
        std::int32_t& last = entries[top - 1];
        if (last < 0 && top >= kLoopFrame) {
            // The map must give a result above 0 here, or the entry stops marking a loop frame.
            last = -map(-last);
            top -= kLoopFrame;
        } else {
            last = map(last);
            top -= 1;
        }
    }
}

// Expects an empty table: neither count nor index is reset here, and rows are added after those
// present.
void buildLabelTable(Engine& e) {
    auto& b = e.script.buffer;
    auto& t = e.script.labels;
    b.position = 0;
    for (;;) {
        std::uint8_t c = currentByte(e);
        if (c == 0) break;
        if (isBlank(c) || c == '\n') {
            ++b.position;
            continue;
        }
        if (c != '*') {
            // The text is zero-terminated at `length`.
            const auto* from = b.bytes.data() + b.position;
            const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(b.length - b.position));
            // A last line without a line feed leads to the terminating zero, which ends the scan.
            b.position = lf ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(lf) - b.bytes.data()) : b.length;
            continue;
        }
        const std::int32_t at = b.position;
        std::string written = readLabel(e);
        std::string name = foldName(written);
        // Checking mode says so and keeps the first definition.
        if (checking(e) && (t.index.find(name) >= 0 || t.count == kMaxLabels)) {
            std::string text = t.count == kMaxLabels ? platform::sj("ラベルが5000を超えました。")
                                                     : shell::formatMessage(platform::sj("ラベル*%sの多重定義です。"), written);
            e.script.check.diagnostics.push_back({at, Severity::Error, std::move(text)});
            continue;
        }
        if (t.index.find(name) >= 0) shell::reportErrorf(e, "エラー", "ラベル*%sの多重定義です。", written);
        if (t.count == kMaxLabels) shell::reportErrorf(e, "エラー", "ラベルが5000を超えました。");
        // A label alone on its line continues at the start of the next line; one with text after
        // it continues at that text.
        if (skipBlanks(e) == '\n') ++b.position;
        if (checking(e)) e.script.check.labelDefinitions.push_back(at);
        auto row = static_cast<std::size_t>(t.count++);
        t.entries[row] = {std::move(name), b.position};
        // The index keeps only a view of the name, so it must be given the table's own string,
        // which stays in place, and not the local one just moved from.
        t.index.insert(t.entries[row].name, static_cast<std::int32_t>(row));
    }
    b.position = 0;
}

std::int32_t labelPosition(const Engine& e, std::string_view name) {
    const LabelTable& t = e.script.labels;
    std::int32_t row = t.index.find(foldName(name));
    return row < 0 ? -1 : t.entries[static_cast<std::size_t>(row)].position;
}

void findLabel(Engine& e, std::string_view name) {
    // Checking mode never jumps: readLabel has recorded the name.
    if (checking(e)) return;
    const LabelTable& t = e.script.labels;
    std::string folded = foldName(name);
    std::int32_t row = t.index.find(folded);
    if (row < 0) shell::reportErrorf(e, "ラベルエラー", "ラベル*%sは存在しません", std::string(name));
    e.script.buffer.position = t.entries[static_cast<std::size_t>(row)].position;
    addToLog(e.script.labelLog, folded);
}

void pushSubroutine(Engine& e, std::int32_t returnPosition, std::string_view overflowMessageUtf8) {
    CallStack& s = e.script.callStack;
    if (checking(e)) return;
    // A negative entry is a loop frame's marker: a return position never is.
    VELK_ASSERT(returnPosition >= 0);
    VELK_ASSERT(s.depth >= 0 && s.depth <= kCallStackSize);
    // Depth 999 still takes an entry, in the last slot; depth 1000 is refused.
    if (s.depth >= kCallStackSize) shell::reportErrorf(e, "スタックエラー", overflowMessageUtf8);
    s.entries[static_cast<std::size_t>(s.depth++)] = returnPosition;
}

std::int32_t popSubroutine(Engine& e, std::string_view mismatchMessageUtf8) {
    CallStack& s = e.script.callStack;
    // Nothing was pushed in checking mode, so the current position is returned and reading simply
    // goes on.
    if (checking(e)) return e.script.buffer.position;
    // The depth test comes first, as an empty stack has no top entry to read.
    if (s.depth == 0 || s.entries[static_cast<std::size_t>(s.depth - 1)] < 0)
        shell::reportErrorf(e, "スタックエラー", mismatchMessageUtf8);
    return s.entries[static_cast<std::size_t>(--s.depth)];
}

}  // namespace velk::script
