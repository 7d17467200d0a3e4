// The label table, jumps and the call stack.
#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "tests/script/script_fixture.h"

namespace velk::script::testing {
namespace {

using LabelTest = ScriptFixture;

// The scenario text from a label's position to the end of its line.
std::string textAt(std::int32_t position) {
    std::string out;
    for (std::int32_t p = position; scriptByte(p) != '\n' && scriptByte(p) != 0; ++p) out += static_cast<char>(scriptByte(p));
    return out;
}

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
    buildLabelTable();
    EXPECT_EQ(labelTable.count, 4);
    EXPECT_EQ(textAt(labelPosition("define")), "game");
    EXPECT_EQ(textAt(labelPosition("loop")), "mov %0,1");
    EXPECT_EQ(textAt(labelPosition("LOOP")), "mov %0,1");
    EXPECT_EQ(textAt(labelPosition("start")), "next line");
    EXPECT_EQ(labelPosition("last"), scriptBuffer.length);
    for (const char* none : {"notalabel", "notalabel2", "notalabel3"}) EXPECT_EQ(labelPosition(none), -1) << none;
}

TEST_F(LabelTest, TableErrors) {
    setScript("*abc\nx\n*ABC\n");
    expectError([] { buildLabelTable(); }, "エラー", "ラベル*ABCの多重定義です。");

    resetLabels();
    std::string many;
    for (int i = 0; i < kMaxLabels; ++i) many += "*l" + std::to_string(i) + "\n";
    setScript(many);
    buildLabelTable();
    EXPECT_EQ(labelTable.count, kMaxLabels);
    EXPECT_EQ(textAt(labelPosition("l4999")), "");
    resetLabels();
    setScript(many + "*one_more\n");
    expectError([] { buildLabelTable(); }, "エラー", "ラベルが5000を超えました。");
}

TEST_F(LabelTest, FindLabelJumpsAndLogs) {
    setScript("*a\nfirst\n*b second\n");
    buildLabelTable();
    findLabel("B");
    EXPECT_EQ(rest(), "second\n");
    EXPECT_TRUE(logContains(labelLog, "b"));
    findLabel("b");
    EXPECT_EQ(labelLog.count, 1u);
    expectError([] { findLabel("Nosuch"); }, "ラベルエラー", "ラベル*Nosuchは存在しません");
}

TEST_F(LabelTest, CallStackFramesAndLimits) {
    for (int i = 0; i < kCallStackSize; ++i) pushSubroutine(i, "overflow");
    EXPECT_EQ(callStack.depth, kCallStackSize);
    expectError([] { pushSubroutine(1, "あふれた"); }, "スタックエラー", "あふれた");
    EXPECT_EQ(popSubroutine("mismatch"), kCallStackSize - 1);
    clearCallStack();
    expectError([] { popSubroutine("空です"); }, "スタックエラー", "空です");
    // A loop frame on top is no return position.
    callStack.entries[0] = -10;
    callStack.depth = 1;
    expectError([] { popSubroutine("ループです"); }, "スタックエラー", "ループです");
}

}  // namespace
}  // namespace velk::script::testing
