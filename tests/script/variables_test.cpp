// SPDX-License-Identifier: MIT
// Assignment, arithmetic, strings, arrays, aliases and limits, run as
// command statements.
#include <cstdint>

#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/script_state.h"
#include "engine/core/variables.h"
#include "tests/support/engine_fixture.h"

namespace velk::script::testing {
namespace {

// Gives the tests direct sight of the script state, so results are checked without printing them.
// The helpers take script variable numbers as they are, but do no range check of their own.
class VariableTest : public velk::testing::EngineFixture {
protected:
    std::int32_t num(int n) const { return e.script.numVars.values[static_cast<std::size_t>(n)]; }
    // Strings are stored in cp932 and converted here, so expected values can be written in UTF-8.
    // Tests about byte lengths read the stored value itself.
    std::string str(int n) const { return velk::testing::utf8(e.script.strVars.values[static_cast<std::size_t>(n)]); }
    // The row is the order of declaration, not the number in the script: after "dim ?3[2][4]" the
    // array ?3 is row 0.
    const ArrayRecord& array(int row) const { return e.script.arrays.arrays[static_cast<std::size_t>(row)]; }
};

// After `script` has run, the number variable `variable` must hold `value`. Whether variables
// carry over from one case to the next is up to the test that uses the table.
struct NumCase {
    const char* script;
    int variable;
    std::int32_t value;
};

// Sums and products wrap at 32 bits: 65536 times 65536 is 2 to the 32nd and gives 0. Division cuts
// toward zero and the remainder takes the sign of the dividend, so -7 and -3 give 2 and -1. The
// lowest number divided by -1 has its own cases, since that quotient does not fit 32 bits. mov3
// stores each value before it reads the next: "%0,5,%0,%1" spreads the 5 to %2.
TEST_F(VariableTest, NumericCommands) {
    const NumCase cases[] = {
        {"mov %0,-5", 0, -5},
        {"mov %0 , +5", 0, 5},
        {"mov %4095,1", 4095, 1},
        {"mov %1,3:mov %%1,8", 3, 8},
        {"mov3 %5,1,2,3", 7, 3},
        {"mov3 %0,5,%0,%1", 2, 5},
        {"mov10 %4086,1,2,3,4,5,6,7,8,9,10", 4095, 10},
        {"mov %0,7:add %0,-10", 0, -3},
        {"mov %0,2147483647:add %0,1", 0, INT32_MIN},
        {"mov %0,7:sub %0,10", 0, -3},
        {"mov %0,7:inc %0:inc %0", 0, 9},
        {"dec %0", 0, -1},
        {"mov %0,65536:mul %0,65536", 0, 0},
        {"mov %0,-7:mul %0,-3", 0, 21},
        {"mov %0,-7:div %0,-3", 0, 2},
        {"mov %0,-7:mod %0,-3", 0, -1},
        {"mov %0,7:mod %0,-3", 0, 1},
        {"mov %0,-2147483648:div %0,-1", 0, INT32_MIN},
        {"mov %0,-2147483648:mod %0,-1", 0, 0},
        {"rnd %0,100", 0, 41},  // the first number after seed 1
        {"rnd %0,1", 0, 0},
        {"rnd2 %0,10,10", 0, 10},
        {"rnd2 %0,-5,-5", 0, -5},
        {"rnd2 %0,-2147483648,2147483647", 0, INT32_MIN + 41},
        {"atoi %0,\" -12x\"", 0, -12},
        {"atoi %0,\"+7\"", 0, 7},
        {"atoi %0,\"abc\"", 0, 0},
        {"len %0,\"あいう\"", 0, 6},
        {"len %0,\"\"", 0, 0},
        {"cmp %0,\"abc\",\"abd\"", 0, -1},
        {"cmp %0,\"abc\",\"abc\"", 0, 0},
        {"cmp %0,\"あ\",\"a\"", 0, 1},  // bytes compare unsigned
        {"cmp %0,\"ab\",\"a\"", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        e.script.numVars.values.fill(0);
        // Seeding for each case keeps the expected 41 independent of how many random numbers
        // earlier cases drew. The widest rnd2 range adds the same 41 to the lowest number.
        seedRandom(e, 1);
        run(c.script);
        EXPECT_EQ(num(c.variable), c.value);
    }
}

struct StrCase {
    const char* script;
    int variable;
    const char* value;
};

// mid counts in bytes from zero, so position 2 with length 2 picks the second full-width
// character. A length past the end is cut, as 4,10 on six letters gives "ef". A start at or past
// the end, a negative start or a negative length gives an empty string. Adding $0 to itself must
// double the old value.
TEST_F(VariableTest, StringCommands) {
    const StrCase cases[] = {
        {"mov $0,\"abc\"", 0, "abc"},
        {"mov $0,\"ab\":add $0,\"かな\":add $0,$0", 0, "abかなabかな"},
        {"itoa $0,-15", 0, "-15"},
        {"itoa $0,0", 0, "0"},
        {"mid $0,\"abcdef\",2,3", 0, "cde"},
        {"mid $0,\"abcdef\",4,10", 0, "ef"},
        {"mid $0,\"abc\",5,2", 0, ""},
        {"mid $0,\"abc\",3,2", 0, ""},
        {"mid $0,\"abc\",-1,2", 0, ""},
        {"mid $0,\"abc\",0,-1", 0, ""},
        {"mid $0,\"あいう\",2,2", 0, "い"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Clearing $0 is enough, because each case in the table writes and checks that variable.
        e.script.strVars.values[0].clear();
        run(c.script);
        EXPECT_EQ(str(c.variable), c.value);
    }
}

// The stored string may be longer than a string argument can carry: 200 bytes added to themselves
// give 400 in the variable, but len sees the first 255.
TEST_F(VariableTest, AppendGrowsPastTheArgumentLimit) {
    run("mov $0,\"" + std::string(200, 'a') + "\":add $0,$0:len %0,$0");
    EXPECT_EQ(e.script.strVars.values[0].size(), 400u);
    EXPECT_EQ(num(0), 255);  // read back through a string argument
}

// The table pairs each command with its box for a wrong target, then covers variable numbers, zero
// divisors, random ranges and a missing comma. Those later checks have titles of their own or the
// plain error title, so the title is part of each case.
TEST_F(VariableTest, FirstArgumentAndRangeErrors) {
    const char* range4096 = "変数番号4096は範囲外です。変数番号は0から4095までです。";
    struct Case {
        const char* script;
        const char* title;
        std::string message;
    };
    // mov3 and mov10 check the whole run of targets. From 4094 the third target is 4096, and from
    // 4087 the tenth is 4096, so that number is named. From 2147483647 the first target is already
    // out of range and is named itself, without a sum that would overflow.
    const Case cases[] = {
        {"mov 5,1", "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
        {"mov3 $0,1,2,3", "構文エラー", "mov3の第一引数は数字変数です。"},
        {"mov10 5,1", "構文エラー", "mov10の第一引数は数字変数です。"},
        {"movl %0,1", "エラー", "movlの第一引数は?数字です。"},
        {"add 5,1", "構文エラー", "addの第一引数は数字／文字変数です。"},
        {"sub $0,1", "構文エラー", "subの第一引数は数字変数です。"},
        {"inc $0", "構文エラー", "incの引数は数字変数です。"},
        {"dec 0", "構文エラー", "decの引数は数字変数です。"},
        {"mul $0,1", "構文エラー", "mulの第一引数は数字変数です。"},
        {"div $0,1", "構文エラー", "divの第一引数は数字変数です。"},
        {"mod $0,1", "構文エラー", "modの第一引数は数字変数です。"},
        {"rnd $0,1", "構文エラー", "rndの第一引数は数字変数です。"},
        {"rnd2 $0,1,2", "構文エラー", "rnd2の第一引数は数字変数です。"},
        {"itoa %0,1", "構文エラー", "itoaの第一引数は文字変数です。"},
        {"atoi $0,\"1\"", "構文エラー", "atoiの第一引数は数字変数です。"},
        {"len $0,\"1\"", "構文エラー", "lenの第一引数は数字変数です。"},
        {"mid %0,\"1\",0,1", "構文エラー", "midの第一引数は文字変数です。"},
        {"cmp $0,\"1\",\"2\"", "構文エラー", "cmpの第一引数は数字変数です。"},
        {"mov %4096,1", "エラー", range4096},
        {"mov $4096,\"a\"", "エラー", range4096},
        {"mov %-1,1", "エラー", "変数番号-1は範囲外です。変数番号は0から4095までです。"},
        {"mov3 %4094,1,2,3", "エラー", range4096},
        {"mov10 %4087,1,2,3,4,5,6,7,8,9,10", "エラー", "変数番号4096は範囲外です。変数番号は0から4095までです。"},
        {"mov10 %2147483647,1,2,3,4,5,6,7,8,9,10", "エラー", "変数番号2147483647は範囲外です。変数番号は0から4095までです。"},
        {"div %0,0", "０除算エラー", "０で除算しました。"},
        {"mod %0,0", "０除算エラー", "０で剰余演算しました。"},
        {"rnd %0,0", "エラー", "rndの第二引数は1以上の数字です。"},
        {"rnd %0,-5", "エラー", "rndの第二引数は1以上の数字です。"},
        {"rnd2 %0,5,4", "エラー", "rnd2の第三引数は第二引数以上の数字です。"},
        {"mov %0 1", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        expectError([&] { run(c.script); }, c.title, c.message);
    }
    // Nothing of a refused mov3 was stored.
    EXPECT_EQ(num(4094), 0);
}

// Variables 10 and 12 get real limits; the upper bound -1 leaves 11 without any. A result outside
// the range moves to the nearer bound: 100 minus 200 is -100 and becomes 0.
TEST_F(VariableTest, IntLimits) {
    run("intlimit 10,0,100:intlimit 11,5,-1:intlimit 12,-3,3", true);
    // The order of the cases matters, because nothing is reset between them. The second starts
    // from the 100 of the first, and the last one finds the 150 that atoi left in %10 and expects
    // it brought down to 100 by an inc of %0.
    const NumCase cases[] = {
        {"mov %10,150", 10, 100},
        {"sub %10,200", 10, 0},
        {"mov %10,50", 10, 50},
        {"mov %11,-3", 11, -3},
        {"mov3 %12,-9,0,0", 12, -3},
        {"atoi %10,\"150\"", 10, 150},  // atoi does not apply the limits...
        {"inc %0", 10, 100},             // ...the next assignment of any variable does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        run(c.script);
        EXPECT_EQ(num(c.variable), c.value);
    }
    // Limits set again replace the old ones; an upper bound of -1 lifts them.
    run("intlimit 10,0,-1", true);
    run("mov %10,1000");
    EXPECT_EQ(num(10), 1000);
    expectError([&] { run("intlimit 4096,0,1", true); }, "エラー", "変数番号4096は範囲外です。変数番号は0から4095までです。");
}

// A declared bound is the highest index, so ?3[2][4] has 3 times 5, that is 15 elements. The last
// index runs fastest: [2][4] is element 2 * 5 + 4 = 14. Array numbers may be negative, and an
// array declared without an index holds a single value.
TEST_F(VariableTest, Arrays) {
    run("dim ?3[2][4]:dim ?-7[1]:dim ?0", true);
    EXPECT_EQ(array(0).elements.size(), 15u);
    run("mov ?3[2][4],9:mov ?3[0][1],4:mov %0,?3[2][4]:mov %1,?3[0][1]:mov ?-7[1],6:mov %2,?-7[1]:mov ?0,5:mov %3,?0");
    EXPECT_EQ(array(0).elements[14], 9);
    EXPECT_EQ(array(0).elements[1], 4);
    EXPECT_EQ(num(0), 9);
    EXPECT_EQ(num(1), 4);
    EXPECT_EQ(num(2), 6);
    EXPECT_EQ(num(3), 5);
    run("movl ?3[1],10,11,12,13,14");
    // movl with all indexes but the last fills that row: ?3[1] begins at element 5 and takes the
    // values 10 to 14.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(array(0).elements[static_cast<std::size_t>(5 + j)], 10 + j);
    run("mov %5,2:mov ?3[%5][ 3 ],1");
    // An index may be a variable and may have blanks inside its brackets; 2 * 5 + 3 gives element
    // 13.
    EXPECT_EQ(array(0).elements[13], 1);
}

// Too few or too many indexes, a blank between two brackets and an undeclared array share one
// message, while an index out of range names its dimension, counted from 1. For the size limit,
// 4096 times 4096 is exactly 16777216 and would fit; the further [1] doubles it.
TEST_F(VariableTest, ArrayErrors) {
    run("dim ?3[2][4]", true);
    struct Case {
        const char* script;
        bool define;
        std::string message;
    };
    const Case cases[] = {
        {"mov ?3[3][0],9", false, "配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値3）"},
        {"mov ?3[0][5],9", false, "配列の添字が宣言された範囲を超えています（第2次元 最大値4 指定値5）"},
        {"mov ?3[-1][0],9", false, "配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値-1）"},
        {"mov ?3[1],9", false, "配列の添字指定が間違っています。"},
        {"mov ?3[1] [2],9", false, "配列の添字指定が間違っています。"},
        {"mov ?3[1][2][3],9", false, "配列の添字指定が間違っています。"},
        {"mov ?4[1][2],9", false, "配列の添字指定が間違っています。"},
        {"mov ?3[1x][2],9", false, "配列変数指定が間違っています。"},
        {"movl ?3[1][2],1,2,3,4,5", false, "配列の添字指定が間違っています。"},
        {"movl ?3,1,2,3,4,5", false, "配列の添字指定が間違っています。"},
        {"dim ?3[5]", true, "配列変数の二重宣言です。"},
        {"dim ?9[-1]", true, "配列の添字の最大値が負の数です。"},
        {"dim ?9[4095][4095][1]", true, "配列が大きすぎます。要素は16777216個までです。"},
        {"dim ?9[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1]", true, "配列の次元が多すぎます。最大20次元です。"},
        {"dim %9[1]", true, "Dim文の第一引数は~数字です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        expectError([&] { run(c.script, c.define); }, "エラー", c.message);
    }
    // The last dimension has five elements, so movl reads five values and misses the comma after
    // the fourth.
    expectError([&] { run("movl ?3[1],1,2,3,4"); }, "構文エラー", "コンマが必要なところにコンマが有りません。");
    // Twenty dimensions are allowed.
    run("dim ?8[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1]", true);
    // Each [1] holds two elements, which makes 2 to the 20th in all. The array is row 1, right
    // after ?3, so the refused declarations above took no row.
    EXPECT_EQ(array(1).elements.size(), 1u << 20);
}

// Fills the table with one-element arrays numbered from 0. The extra one is ?-1, a number not yet
// used, so the refusal comes from the full table and not from a double declaration.
TEST_F(VariableTest, ArrayTableFull) {
    std::string script;
    for (int i = 0; i < kMaxArrays; ++i) script += "dim ?" + std::to_string(i) + "[0]\n";
    run(script, true);
    EXPECT_EQ(e.script.arrays.count, kMaxArrays);
    expectError([&] { run("dim ?-1[0]", true); }, "エラー", "配列変数が多すぎます。配列は4096個までです。");
}

// Names are matched without regard to case, and an alias takes the value its source has when it is
// defined: B becomes 3 and t becomes "x". An alias may also stand after a variable sign, so %a
// reads %3.
TEST_F(VariableTest, Aliases) {
    run("numalias a,3:numalias B,a:stralias s,\"x\":stralias t,s:numalias ab_1,-4", true);
    run("mov %0,b:mov %1,%a:mov $0,t:mov %2,AB_1");
    EXPECT_EQ(num(0), 3);
    EXPECT_EQ(num(1), 0);  // %3
    EXPECT_EQ(str(0), "x");
    EXPECT_EQ(num(2), -4);
    // A number alias and a string alias may share a name with a command.
    run("numalias mov,8:stralias mov,\"m\"", true);
    run("mov %0,mov:mov $0,mov");
    EXPECT_EQ(num(0), 8);
    EXPECT_EQ(str(0), "m");

    const char* cases[][2] = {
        {"numalias A,1", "数字エイリアスaが二重定義されています。"},
        {"stralias S,\"y\"", "文字列エイリアスsが二重定義されています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The names differ from the first definitions in case alone and still count as double; the
        // message shows them in lower case.
        expectError([&] { run(c[0], true); }, "エラー", c[1]);
    }
    // The name is not yet known while its own value is read, so "numalias c,c" finds no number
    // there.
    expectError([&] { run("numalias c,c", true); }, "構文エラー", "数字がくるべきところに数字がありません。");
    expectError([&] { run("numalias ,1", true); }, "構文エラー", "エイリアスの名前がありません。");
}

// Fills both alias tables to the last entry, then looks every name up again. The names share their
// beginnings, as n1 and n10 do, so a lookup has to match the whole name.
TEST_F(VariableTest, AliasTablesFull) {
    std::string nums, strs;
    for (int i = 0; i < kMaxAliases; ++i) {
        nums += "numalias n" + std::to_string(i) + "," + std::to_string(i) + "\n";
        strs += "stralias s" + std::to_string(i) + ",\"v\"\n";
    }
    run(nums + strs, true);
    run("mov %0,n4095");
    EXPECT_EQ(num(0), 4095);
    // Every alias is found after the indexes grew.
    std::string all;
    for (int i = 0; i < kMaxAliases; ++i) all += "add %1,n" + std::to_string(i) + ":add $1,s" + std::to_string(i) + "\n";
    run("mov %1,0:mov $1,\"\"\n" + all);
    // The sum of 0 to 4095 is 8386560, which fits 32 bits; a single alias with a wrong value would
    // change it. Each string alias adds one byte, so the length counts the lookups that worked.
    EXPECT_EQ(num(1), kMaxAliases * (kMaxAliases - 1) / 2);
    EXPECT_EQ(str(1).size(), static_cast<std::size_t>(kMaxAliases));
    expectError([&] { run("numalias more,1", true); }, "エラー", "数字エイリアスが多すぎます。");
    expectError([&] { run("stralias more,\"1\"", true); }, "エラー", "文字列エイリアスが多すぎます。");
}

// 199 is the last local variable and 200 the first global, so the two mark the exact border:
// clearLocalVariables empties the first and leaves the second. resetScriptBoot then clears both,
// along with aliases, arrays and limits.
TEST_F(VariableTest, ResetsAndClears) {
    run("numalias a,1:dim ?1[1]:intlimit 0,0,5", true);
    e.script.numVars.values[199] = 1;
    e.script.numVars.values[200] = 2;
    e.script.strVars.values[199] = "x";
    e.script.strVars.values[200] = "y";
    addToLog(e.script.fileLog, "seen.bmp");
    addToLog(e.script.labelLog, "seen");
    clearLocalVariables(e);
    EXPECT_EQ(num(199), 0);
    EXPECT_EQ(str(199), "");
    EXPECT_EQ(num(200), 2);
    EXPECT_EQ(str(200), "y");
    resetScriptBoot(e);
    EXPECT_EQ(num(200), 0);
    EXPECT_EQ(str(200), "");
    EXPECT_EQ(findNumAlias(e, "a"), nullptr);
    EXPECT_EQ(e.script.arrays.count, 0);
    // The limit 0 to 5 set at the top would turn this 9 into 5 if it had outlived the reset.
    run("mov %0,9");
    EXPECT_EQ(num(0), 9);
    run("dim ?1[1]:numalias a,2", true);  // no longer declared
    // What was seen outlives a boot cycle.
    EXPECT_TRUE(logContains(e.script.fileLog, "seen.bmp"));
    EXPECT_TRUE(logContains(e.script.labelLog, "seen"));
}

}  // namespace
}  // namespace velk::script::testing
