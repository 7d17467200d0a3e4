// SPDX-License-Identifier: MIT
// The argument readers on small scenario texts.
#include <cstdint>
#include <functional>

#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "tests/support/engine_fixture.h"

namespace velk::script::testing {
namespace {

using velk::testing::cp932;
using velk::testing::utf8;

// The variables and names that the case tables below count on, so a changed value here shifts
// their expected results.
class ReaderTest : public velk::testing::EngineFixture {
protected:
    void SetUp() override {
        e.script.numVars.values[3] = 5;
        e.script.numVars.values[5] = 9;
        e.script.numVars.values[7] = -4;
        e.script.strVars.values[1] = cp932("こんにちは");
        // The aliases make foo stand for 12 and bar for 文字. The dim gives the highest valid index,
        // not a count: index 3 exists in the first dimension, and ?1[4][0] is expected to fail
        // with 3 named as the maximum.
        run("numalias foo,12:stralias bar,\"文字\":dim ?1[3][2]:mov ?1[2][1],77", true);
    }
};

// The text to read, the expected value, and what must be left unread behind it. Blanks after an
// argument count as read, so "007 ,x" leaves ",x".
struct NumberCase {
    const char* text;
    std::int32_t value;
    const char* rest;
};

TEST_F(ReaderTest, NumberAtoms) {
    // Long numbers wrap to their low 32 bits instead of saturating, so 4294967295 becomes -1, and
    // a lone minus sign reads as 0. References nest from the inside out: %%3 reads variable 3,
    // which holds 5, and then variable 5, which holds 9.
    const NumberCase cases[] = {
        {"5", 5, ""},
        {"-5", -5, ""},
        {"+5", 5, ""},
        {"-", 0, ""},
        {"007 ,x", 7, ",x"},
        {"123456789012345678", static_cast<std::int32_t>(static_cast<std::uint32_t>(123456789012345678ull)), ""},
        {"-2147483648", INT32_MIN, ""},
        {"4294967295", -1, ""},
        {"%3", 5, ""},
        {"%%3\t:", 9, ":"},
        {"%foo", 0, ""},  // variable 12
        {"foo x", 12, "x"},
        {"FOO", 12, ""},
        {"?1[2][1]", 77, ""},
        {"?1[ 2 ][1 ] ,", 77, ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setScript(c.text);
        EXPECT_EQ(readNumber(e), c.value);
        EXPECT_EQ(rest(), c.rest);
    }
}

// The reader is stored as a function object so that number and string cases can share one table.
struct ErrorCase {
    std::function<void()> read;
    const char* text;
    const char* title;
    const char* message;
};

TEST_F(ReaderTest, NumberAndStringErrors) {
    auto number = [&] { readNumber(e); };
    auto string = [&] { readString(e); };
    // The length limit counts digits only: 18 digits are still read in NumberAtoms, 19 fail here,
    // and the message leaves out the minus sign. A string that meets the end of the script before
    // its closing quote gets the same message as one broken by a line feed.
    const ErrorCase cases[] = {
        {number, "1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
        {number, "-99999999999999999999", "構文エラー", "数字が長すぎます。:9999999999999999999"},
        {number, "abc", "構文エラー", "数字がくるべきところに数字がありません。"},
        {number, ",", "構文エラー", "数字がくるべきところに数字がありません。"},
        {number, "%4096", "エラー", "変数番号4096は範囲外です。変数番号は0から4095までです。"},
        {number, "%-1", "エラー", "変数番号-1は範囲外です。変数番号は0から4095までです。"},
        {number, "?1[4][0]", "エラー", "配列の添字が宣言された範囲を超えています（第1次元 最大値3 指定値4）"},
        {string, "\"abc\ndef\"", "構文エラー", "文字列中に改行が有ります。"},
        {string, "\"abc", "構文エラー", "文字列中に改行が有ります。"},
        {string, "(\"a.bmp\"\"x\"\"y\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
        {string, "[*a\"x\"\"y\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
        {string, "nosuch", "構文エラー", "文字列が来るべきところに文字列がありません。"},
        {string, "5", "構文エラー", "文字列が来るべきところに文字列がありません。"},
        {string, "$4096", "エラー", "変数番号4096は範囲外です。変数番号は0から4095までです。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setScript(c.text);
        expectError(c.read, c.title, c.message);
    }
}

// The expected value is UTF-8 and is compared after converting what the reader returns. The label
// cases of TokensAndLabels use the same struct.
struct StringCase {
    const char* text;
    const char* value;
    const char* rest;
};

TEST_F(ReaderTest, StringForms) {
    // Logged with a forward slash and capitals, yet the case that asks for dir\bg1.BMP must find
    // it, since the log folds separators and letter case.
    addToLog(e.script.fileLog, cp932("Dir/BG1.bmp"));
    addToLog(e.script.labelLog, "scene2");
    // Separators inside quotes are plain text. A file name in parentheses or a label in brackets
    // picks the first of the two strings behind it when the name is in its log, else the second;
    // both strings are consumed either way, as the expected rest shows.
    const StringCase cases[] = {
        {"\"abc\"  x", "abc", "x"},
        {"\"\"", "", ""},
        {"\"漢字;:,\"", "漢字;:,", ""},
        {"$1 です", "こんにちは", "です"},
        {"$%3", "", ""},
        {"bar", "文字", ""},
        {"BAR,", "文字", ","},
        {"(\"dir\\bg1.BMP\")\"seen\"\"not\"", "seen", ""},
        {"( \"other.bmp\" )\"seen\" \"not\" x", "not", "x"},
        {"[*Scene2]\"seen\"\"not\"", "seen", ""},
        {"[\"*scene3\"]\"seen\"\"not\"", "not", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setScript(c.text);
        EXPECT_EQ(utf8(readString(e)), c.value);
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(ReaderTest, StringLimits) {
    // A literal of 254 bytes is still read whole, while the one of 300 is an error that quotes its
    // first 255 bytes. Unlike a variable's value, a literal is not silently cut.
    setScript("\"" + std::string(254, 'a') + "\"");
    EXPECT_EQ(readString(e).size(), 254u);

    setScript("\"" + std::string(300, 'a') + "\"");
    expectError([&] { readString(e); }, "構文エラー", "文字列が長すぎます。:" + std::string(255, 'a'));

    // A variable grown past 255 bytes is read back cut at 255 bytes, without
    // splitting a two-byte character.
    e.script.strVars.values[2] = std::string(254, 'a') + cp932("あい");
    // Byte 255 would be the first half of あ, so the cut falls back to 254 bytes.
    setScript("$2");
    EXPECT_EQ(readString(e), std::string(254, 'a'));
    e.script.strVars.values[2] = std::string(253, 'a') + cp932("あい");
    // Here 253 letters and the two bytes of あ make exactly 255, so only い is dropped.
    setScript("$2");
    EXPECT_EQ(readString(e), std::string(253, 'a') + cp932("あ"));
}

TEST_F(ReaderTest, TokensAndLabels) {
    Token t;
    setScript("  GoTo\t*x");
    // The return value is the byte the reader stopped at, behind the skipped tab, while the token
    // itself is stored folded to lower case.
    EXPECT_EQ(readToken(e, t), '*');
    EXPECT_EQ(t.view(), "goto");
    setScript("a1_B2(");
    readToken(e, t);
    EXPECT_EQ(t.view(), "a1_b2");
    // A digit can't begin a name: the token comes back empty and nothing is consumed, though
    // digits are fine further in, as in a1_B2.
    setScript("1a");
    readToken(e, t);
    EXPECT_EQ(t.view(), "");
    EXPECT_EQ(rest(), "1a");
    setScript(std::string(254, 'x') + " y");
    readToken(e, t);
    EXPECT_EQ(t.length, 254u);
    EXPECT_EQ(rest(), "y");
    setScript(std::string(300, 'x'));
    expectError([&] { readToken(e, t); }, "命令エラー", "長すぎるトークンです:" + std::string(255, 'x'));

    // The star is taken off but the letter case stays; folding is left to the label lookup.
    const StringCase labels[] = {
        {"*Start ,", "Start", ","},
        {"\"*Start\"", "Start", ""},
    };
    for (const auto& c : labels) {
        setScript(c.text);
        EXPECT_EQ(readLabel(e), c.value);
        EXPECT_EQ(rest(), c.rest);
    }
    e.script.strVars.values[4] = "*Menu";
    setScript("$4");
    EXPECT_EQ(readLabel(e), "Menu");

    // A quoted string without a star and a bare word fail differently: the first is a string with
    // the wrong content, the second is no label argument at all.
    setScript("\"start\"");
    expectError([&] { readLabel(e); }, "実行時エラー",
                "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
    setScript("start");
    expectError([&] { readLabel(e); }, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

TEST_F(ReaderTest, ColorsAndCommas) {
    EXPECT_EQ(readColor(e, "75fe1b"), 0x75fe1bu);
    EXPECT_EQ(readColor(e, "75FE1B;"), 0x75fe1bu);
    EXPECT_EQ(readColor(e, "000000"), 0u);
    // Six hex digits are needed at the very start: a wrong last digit, too few digits and a
    // leading # are all refused, while text behind the sixth digit, like the semicolon above, is
    // ignored.
    for (const char* bad : {"75fe1g", "75f", "#75fe1"}) {
        SCOPED_TRACE(bad);
        expectError([&] { readColor(e, bad); }, "構文エラー",
                    "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    }
    // Blanks before the comma are skipped, those behind it are left for the next reader.
    setScript(" \t, x");
    expectComma(e);
    EXPECT_EQ(rest(), " x");
    setScript(" x,");
    expectError([&] { expectComma(e); }, "構文エラー", "コンマが必要なところにコンマが有りません。");
}

TEST_F(ReaderTest, LogsFoldNamesAndStopWhenFull) {
    NameLog& fileLog = e.script.fileLog;
    addToLog(fileLog, "A/B.BMP");
    EXPECT_TRUE(logContains(fileLog, "a\\b.bmp"));
    EXPECT_TRUE(logContains(fileLog, "A/b.Bmp"));
    EXPECT_FALSE(logContains(fileLog, "a/b.bm"));
    // Equal to the first entry after folding, so the count stays at 1.
    addToLog(fileLog, "a\\b.bmp");
    EXPECT_EQ(fileLog.count, 1u);
    // A two-byte character whose second byte is an ASCII capital stays as it is.
    std::string kana = cp932("ア");  // 0x83 0x41
    addToLog(fileLog, kana);
    EXPECT_TRUE(logContains(fileLog, kana));
    // Folding byte by byte would turn 0x41 into 0x61 and make these two characters the same name.
    EXPECT_FALSE(logContains(fileLog, cp932("ャ")));  // 0x83 0x61

    // Two names are already logged, so the loop starts at f2 and its last name carries the
    // capacity less one.
    for (std::size_t i = fileLog.count; i < kNameLogCapacity; ++i) addToLog(fileLog, "f" + std::to_string(i));
    EXPECT_EQ(fileLog.count, kNameLogCapacity);
    // A full log drops further names without an error.
    addToLog(fileLog, "one.more");
    EXPECT_EQ(fileLog.count, kNameLogCapacity);
    EXPECT_FALSE(logContains(fileLog, "one.more"));
    EXPECT_TRUE(logContains(fileLog, "f3999"));
}

}  // namespace
}  // namespace velk::script::testing
