// SPDX-License-Identifier: MIT
// The label table, jumps and the call stack.
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/script_state.h"
#include "tests/support/engine_fixture.h"

namespace velk::script::testing {
namespace {

// Lets the tests compare a label's position by the text found there instead of by hand-counted
// offsets.
class LabelTest : public velk::testing::EngineFixture {
protected:
    // The scenario text from a label's position to the end of its line.
    std::string textAt(std::int32_t position) const {
        std::string out;
        // Stops at a line break or at the zero byte, so a label with nothing behind it gives an
        // empty string.
        for (std::int32_t p = position; scriptByte(e, p) != '\n' && scriptByte(e, p) != 0; ++p)
            out += static_cast<char>(scriptByte(e, p));
        return out;
    }
};

// A position lies behind the label and the blanks after it. With nothing else on the line it is
// the start of the next one: "*start\t\n" leads to "next line", while "  *Loop mov %0,1" leads to
// "mov %0,1".
TEST_F(LabelTest, LabelsAreTheFirstItemOfALine) {
    setScript(
        "*define\n"
        "game\n"
        "  *Loop mov %0,1\n"
        "*start\t\n"
        "next line\n"
        "mov %0,1:*notalabel\n"
        "text *notalabel2\n"
        "goto *notalabel3\n"
        "*last");
    buildLabelTable(e);
    // define, Loop, start and last; a star behind other text on its line makes no label.
    EXPECT_EQ(e.script.labels.count, 4);
    EXPECT_EQ(textAt(labelPosition(e, "define")), "game");
    EXPECT_EQ(textAt(labelPosition(e, "loop")), "mov %0,1");
    EXPECT_EQ(textAt(labelPosition(e, "LOOP")), "mov %0,1");
    EXPECT_EQ(textAt(labelPosition(e, "start")), "next line");
    // No line break follows *last, so its position is the buffer's length, one past the last byte
    // of text.
    EXPECT_EQ(labelPosition(e, "last"), e.script.buffer.length);
    for (const char* none : {"notalabel", "notalabel2", "notalabel3"}) EXPECT_EQ(labelPosition(e, none), -1) << none;
}

TEST_F(LabelTest, TableErrors) {
    setScript("*abc\nx\n*ABC\n");
    expectError([&] { buildLabelTable(e); }, "エラー", "ラベル*ABCの多重定義です。");

    // A new boot cycle starts with an empty table.
    resetScriptBoot(e);
    std::string many;
    for (int i = 0; i < kMaxLabels; ++i) many += "*l" + std::to_string(i) + "\n";
    setScript(many);
    buildLabelTable(e);
    EXPECT_EQ(e.script.labels.count, kMaxLabels);
    EXPECT_EQ(textAt(labelPosition(e, "l4999")), "");
    // Every label is still found after the index grew past its first slots
    // (and the names it views stayed where the table keeps them).
    int lost = 0;
    for (int i = 0; i < kMaxLabels; ++i) lost += labelPosition(e, "l" + std::to_string(i)) < 0;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(labelPosition(e, "l5000"), -1);
    resetScriptBoot(e);
    EXPECT_EQ(labelPosition(e, "l0"), -1);
    setScript(many + "*one_more\n");
    expectError([&] { buildLabelTable(e); }, "エラー", "ラベルが5000を超えました。");
}

// A jump moves the read position behind the label and logs the folded name, "b" for "B". Jumping
// there again adds no second entry.
TEST_F(LabelTest, FindLabelJumpsAndLogs) {
    setScript("*a\nfirst\n*b second\n");
    buildLabelTable(e);
    findLabel(e, "B");
    EXPECT_EQ(rest(), "second\n");
    EXPECT_TRUE(logContains(e.script.labelLog, "b"));
    findLabel(e, "b");
    EXPECT_EQ(e.script.labelLog.count, 1u);
    expectError([&] { findLabel(e, "Nosuch"); }, "ラベルエラー", "ラベル*Nosuchは存在しません");
}

TEST_F(LabelTest, CallStackFramesAndLimits) {
    CallStack& stack = e.script.callStack;
    // The last argument is the message raised if the push fails; here it must not be needed.
    for (int i = 0; i < kCallStackSize; ++i) pushSubroutine(e, i, "overflow");
    EXPECT_EQ(stack.depth, kCallStackSize);
    expectError([&] { pushSubroutine(e, 1, "あふれた"); }, "スタックエラー", "あふれた");
    // The refused push left the stack alone, so the top is still the last value of the loop.
    EXPECT_EQ(popSubroutine(e, "mismatch"), kCallStackSize - 1);
    clearCallStack(e);
    expectError([&] { popSubroutine(e, "空です"); }, "スタックエラー", "空です");
    // A loop frame on top is no return position.
    stack.entries[0] = -10;
    // The frame is placed by hand: with a depth of 1, entry 0 is the top.
    stack.depth = 1;
    expectError([&] { popSubroutine(e, "ループです"); }, "スタックエラー", "ループです");
    // A new boot cycle starts with an empty stack.
    resetScriptBoot(e);
    // The reference names a member of the engine's state, so it shows the stack as the reset left
    // it.
    EXPECT_EQ(stack.depth, 0);
}

}  // namespace
}  // namespace velk::script::testing
