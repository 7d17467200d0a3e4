// SPDX-License-Identifier: MIT
// Text statements, statement separators, comments, and the packed scenario,
// run by the engine program.
#include <string>
#include <vector>

#include "archive/scenario_keys.h"
#include "tests/script/scenario_helpers.h"

namespace velk::script::testing {
namespace {

using Texts = std::vector<std::string>;

// A blank after a variable number is swallowed: "%3 xy" prints the zero directly before xy, and
// "$1 です" joins up. "!s%1 " is a text command whose argument stays as written, while %0 later in
// the same line is replaced. Semicolons inside a text are printed, but a line that begins with one
// after blanks is dropped. %3 and ?1[0] are not assigned and print as zero.
TEST(ScriptText, Segments) {
    // Every printed line ends in a page wait, so the window never fills up;
    // the printer works in two-byte units, so ASCII comes in pairs.
    auto r = play("segments",
                  "*define\ndim ?1[2]\ngame\n"
                  "*start\n"
                  "mov %0,-120:mov %1,0:mov $1,\"名前\":mov %2,-2147483648:mov ?1[1],7\n"
                  "＝%0｜%1｜%2｜%3 xy\\\n"
                  "＝?1[1]｜?1[0]\\\n"
                  "!s%1 ab%0\\\n"
                  "$1 です\\\n"
                  "こんにちは;;これは文字\\\n"
                  "  ; a comment line\n"
                  "~:~＝区切り\\\n"
                  "mov %5,1:mov %6,2 : ＝%5%6\\\n"
                  "＝$1$1\\\n"
                  "＝終@\n",
                  clicks(8));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    // Nine segments for eight clicks: the first eight end in a page wait and use one click each,
    // and the run ends at the wait of the ninth because the input is used up.
    EXPECT_EQ(texts(r), (Texts{"＝－１２０｜０｜－２１４７４８３６４８｜０xy\\", "＝７｜０\\", "!s%1 ab－１２０\\", "名前です\\",
                               "こんにちは;;これは文字\\", "＝区切り\\", "＝１２\\", "＝名前名前\\", "＝終@"}));
}

// The limit counts cp932 bytes, the wait sign included. 526 bytes of text and one "@" make 527 and
// pass; a second "@" makes 528 and is refused.
TEST(ScriptText, SegmentLength) {
    // 527 bytes fit the segment buffer with its terminating zero; the
    // segment reaches the printer whole (which finds it too long for the
    // window).
    std::string fits;
    // Each character takes two bytes in cp932, so 263 of them give 526 bytes.
    for (int i = 0; i < 263; ++i) fits += "あ";
    auto ok = play("segment_527", "*start\n" + fits + "@\n");
    EXPECT_EQ(texts(ok), (Texts{fits + "@"}));
    EXPECT_EQ(ok.stderrText.find("表示文が長すぎます"), std::string::npos) << ok.stderrText;

    auto tooLong = play("segment_528", "*start\n" + fits + "@@\n");
    // The box comes before anything is printed; the segment is not cut to the limit.
    EXPECT_TRUE(texts(tooLong).empty());
    expectErrorBox(tooLong, "エラー", "表示文が長すぎます。一つの表示文は527バイトまでです。", "0.txt line:4");

    // Variables count with their printed length.
    auto grown = play("segment_grown", "*start\nmov $0,\"" + std::string(200, 'a') + "\"\n＝$0$0$0\n");
    // The full-width sign takes 2 bytes and the three copies 600, so 602 bytes exceed the limit
    // although the source line is short. The value of 200 bytes fits a string argument, so the mov
    // itself succeeds.
    expectErrorBox(grown, "エラー", "表示文が長すぎます。一つの表示文は527バイトまでです。", "0.txt line:5");
}

// The goto in the first file leads to a label in the second, so the loose files must already act
// as one script. The packed run must then print the same segments.
TEST(ScriptText, PackedScenarioRunsLikeLooseFiles) {
    const std::string zero = "*define\ngame\n*start\n＝%0 ゼロ\ngoto *one\n";
    const std::string one = "*one\n＝一@\n";
    ScenarioCase loose;
    loose.name = "loose";
    loose.files = {{"0.txt", zero}, {"1.txt", one}};
    auto a = velk::testing::runScenario(loose);

    // The files are joined in the order of their numbers, each followed by a line break.
    // Conversion comes before the key, because the key is applied to the cp932 bytes.
    std::string plain = velk::testing::toCp932(zero + "\n" + one + "\n");
    // XOR with the same key undoes itself, so this loop produces the packed form from plain text.
    for (char& c : plain) c = static_cast<char>(c ^ archive::kScenarioKey);
    ScenarioCase packed;
    packed.name = "packed";
    packed.files = {{"velkscn.dat", plain}};
    auto b = velk::testing::runScenario(packed);

    EXPECT_EQ(a.exitStatus, 0) << a.stderrText;
    EXPECT_EQ(b.exitStatus, 0) << b.stderrText;
    EXPECT_EQ(texts(a), (Texts{"＝０ゼロ", "＝一@"}));
    EXPECT_EQ(texts(b), texts(a));
}

// Alias names ignore case: "ten" and "TEN" both give the 10 of "Ten". An alias may be defined
// through an earlier one, and the number alias v serves after both signs, as %210 and $210. The
// variables lie at 200 and above, so what the define block sets is still there after `game`. The
// limit turns 50 into 10.
TEST(ScriptText, Aliases) {
    auto r = play("aliases",
                  "*define\n"
                  "numalias v,210:numalias Ten,10\n"
                  "stralias hello,\"やあ\":stralias greet,hello\n"
                  "intlimit 220,0,10\n"
                  "mov %v,ten:mov $v,greet\n"
                  "game\n"
                  "*start\n"
                  "mov %220,50:mov %211,TEN\n"
                  "＝%v｜$v｜%220｜%211｜$210\n"
                  "＝終@\n");
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(texts(r), (Texts{"＝１０｜やあ｜１０｜１０｜やあ", "＝終@"}));
}

// The first five commands belong to the define block and are refused after `game`; the other cases
// are refused inside it. "Game" is reported in lower case, as the command is looked up.
TEST(ScriptText, GroupRefusals) {
    struct Case {
        const char* name;
        std::string scenario;
        std::string command;
        const char* place;
    };
    const Case cases[] = {
        {"numalias_after_game", "*define\ngame\n*start\nnumalias a,1\n", "numalias", "0.txt line:4"},
        {"stralias_after_game", "*define\ngame\n*start\nstralias a,\"b\"\n", "stralias", "0.txt line:4"},
        {"dim_after_game", "*define\ngame\n*start\ndim ?1[1]\n", "dim", "0.txt line:4"},
        {"intlimit_after_game", "*define\ngame\n*start\nintlimit 1,0,1\n", "intlimit", "0.txt line:4"},
        {"game_after_game", "*define\ngame\n*start\nGame\n", "game", "0.txt line:4"},
        {"unknown_in_define", "*define\nnosuch\ngame\n*start\n", "nosuch", "0.txt line:2"},
        {"voice_name_in_define", "*define\nvhello\ngame\n*start\n", "vhello", "0.txt line:2"},
        {"lsp_in_define", "*define\nlsp 1,\":c;#ff0000\",0,0\ngame\n*start\n", "lsp", "0.txt line:2"},
        {"select_in_define", "*define\nselect \"a\",*a\ngame\n*start\n", "select", "0.txt line:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectErrorBox(play(c.name, c.scenario), "構文エラー", "不正な命令\"" + c.command + "\"です。", c.place);
    }
    // Commands of both groups run in the define block; its jumps and
    // subroutines work there too.
    auto both = play("both_modes",
                     "*define\nmov %300,1:gosub *sub\nfor %301=1 to 3:add %300,%301:next\nif %300==8 goto *ok\n"
                     "mov %300,-1\n*ok\ngame\n*sub\nadd %300,1:return\n*start\n＝%300@\n");
    EXPECT_EQ(both.exitStatus, 0) << both.stderrText;
    // %300 starts at 1, the subroutine makes it 2, and the loop adds 1, 2 and 3, which gives 8.
    // The goto then skips the line that would store -1.
    EXPECT_EQ(texts(both), (Texts{"＝８@"}));
}

// Variables below 200 are cleared when the define block ends: %0 prints as zero and $0 as nothing,
// which leaves two bars side by side.
TEST(ScriptText, DefineResetsLocalsButKeepsGlobals) {
    auto r = play("locals", "*define\nmov %0,5:mov %200,6:mov $0,\"ｌ\":mov $200,\"ｇ\"\ngame\n*start\n＝%0｜%200｜$0｜$200@\n");
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(texts(r), (Texts{"＝０｜６｜｜ｇ@"}));
}

// With linepage the end of a text line adds a page wait, even after a click wait, as the second
// segment shows. One click passes the first page; the input then runs out at the "@".
TEST(ScriptText, LinePageAndTextGosubShapeTheSegments) {
    ScenarioCase linePage;
    linePage.name = "linepage";
    linePage.files["0.txt"] = "*define\nlinepage\ngame\n*start\n＝一\n＝二@\n";
    linePage.input = clicks(1);
    auto a = velk::testing::runScenario(linePage);
    EXPECT_EQ(a.exitStatus, 0) << a.stderrText;
    EXPECT_EQ(texts(a), (Texts{"＝一\\", "＝二@\\"}));

    // Each wait ends its segment; the routine runs in its place.
    ScenarioCase gosub;
    gosub.name = "textgosub";
    gosub.files["0.txt"] = "*define\ntextgosub *tg\ngame\n*start\nあいう@えお\\かき\ngoto *done\n*tg\ninc %0\nreturn\n*done\n";
    auto b = velk::testing::runScenario(gosub);
    // This run has no input, yet all three segments appear: the textgosub routine takes the place
    // of the wait for a click. The script then runs off its end after *done, which gives the error
    // checked next.
    EXPECT_EQ(texts(b), (Texts{"あいう@", "えお\\", "かき"}));
    expectErrorBox(b, "スクリプトエラー", "ファイルの終端に達しました。");
}

}  // namespace
}  // namespace velk::script::testing
