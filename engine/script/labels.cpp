// Labels and the call stack.
#include "engine/script/labels.h"

#include <cstring>

#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/error_report.h"

namespace velk::script {

// Turns the scenario's label lines into a name-to-position table and keeps the stack of return
// positions for subroutine calls. buildLabelTable scans the loaded buffer once from its start, and
// labelPosition and findLabel then look names up through the index. Both sides fold names with
// foldName, so callers may pass a name as written. A jump consists of setting
// scriptBuffer.position.
LabelTable labelTable;
CallStack callStack;

void resetLabels() {
    for (std::int32_t i = 0; i < labelTable.count; ++i) labelTable.entries[static_cast<std::size_t>(i)].name.clear();
    labelTable.count = 0;
    labelTable.index.clear();
    clearCallStack();
}

void clearCallStack() { callStack.depth = 0; }

void buildLabelTable() {
    auto& b = scriptBuffer;
    auto& t = labelTable;
    b.position = 0;
    for (;;) {
        std::uint8_t c = currentByte();
        if (c == 0) break;
        if (isBlank(c) || c == '\n') {
            ++b.position;
            continue;
        }
        if (c != '*') {
            // The text is zero-terminated at `length`.
            const auto* from = b.bytes.data() + b.position;
            const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(b.length - b.position));
            // Stops on the LF itself, which the next round skips. Without a final LF the position
            // becomes `length`, where currentByte gives 0 and the scan ends.
            b.position = lf ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(lf) - b.bytes.data()) : b.length;
            continue;
        }
        std::string written = readLabel();
        std::string name = foldName(written);
        if (t.index.find(name) >= 0) shell::reportErrorf("エラー", "ラベル*%sの多重定義です。", written);
        if (t.count == kMaxLabels) shell::reportErrorf("エラー", "ラベルが5000を超えました。");
        // With nothing but blanks after the label, its position is the start of the next line;
        // otherwise it is the first statement on the label's own line.
        if (skipBlanks() == '\n') ++b.position;
        auto row = static_cast<std::size_t>(t.count++);
        t.entries[row] = {std::move(name), b.position};
        // Takes the name from the table row, since `name` has already been moved out.
        t.index.insert(t.entries[row].name, static_cast<std::int32_t>(row));
    }
    b.position = 0;
}

std::int32_t labelPosition(std::string_view name) {
    std::int32_t row = labelTable.index.find(foldName(name));
    return row < 0 ? -1 : labelTable.entries[static_cast<std::size_t>(row)].position;
}

// Unlike labelPosition, which returns -1, a missing label is an error here, and the jump is also
// logged under its folded name.
void findLabel(std::string_view name) {
    std::string folded = foldName(name);
    std::int32_t row = labelTable.index.find(folded);
    if (row < 0) shell::reportErrorf("ラベルエラー", "ラベル*%sは存在しません", std::string(name));
    scriptBuffer.position = labelTable.entries[static_cast<std::size_t>(row)].position;
    addToLog(labelLog, folded);
}

void pushSubroutine(std::int32_t returnPosition, std::string_view overflowMessageUtf8) {
    if (callStack.depth >= kCallStackSize) shell::reportErrorf("スタックエラー", overflowMessageUtf8);
    callStack.entries[static_cast<std::size_t>(callStack.depth++)] = returnPosition;
}

// A negative entry on top counts as a mismatch just like an empty stack, so only a position of 0
// or more is returned.
std::int32_t popSubroutine(std::string_view mismatchMessageUtf8) {
    if (callStack.depth == 0 || callStack.entries[static_cast<std::size_t>(callStack.depth - 1)] < 0)
        shell::reportErrorf("スタックエラー", mismatchMessageUtf8);
    return callStack.entries[static_cast<std::size_t>(--callStack.depth)];
}

}  // namespace velk::script
