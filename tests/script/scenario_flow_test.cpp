// SPDX-License-Identifier: MIT
// Jumps, subroutines, skips, conditions and the errors of the control flow,
// run by the engine program.
#include <string>
#include <vector>

#include "tests/script/scenario_helpers.h"

namespace velk::script::testing {
namespace {

using Texts = std::vector<std::string>;

// One scenario and the text segments it must print, in order. Lines that must not be reached print
// ＝無, so a wrong path shows up as an extra segment.
struct FlowCase {
    const char* name;
    std::string scenario;  // after the define block
    Texts texts;           // every text segment printed, the last one ending the run
};

// Skips count lines from the one they stand on: skip 1 drops the rest of its line and skip 0 goes
// on within it. In tablegoto the index runs from -1 to 3, where -1 picks the first label just as 0
// does and 3 picks $1, which holds *B, giving ａ, ａ, ｂ, ｃ, ｂ. A notif line runs only if each of its
// conditions is false: with %0 at 1 and %1 at 2, testing for 5 and 2 does not run it, though the
// two joined by && would be false.
TEST(ScriptFlow, MainPaths) {
    // Text lines are full-width: the printer works in two-byte units.
    const FlowCase cases[] = {
        {"gosub_return",
         "*start\ngosub *sub\n＝戻り\ngoto *end\n＝無\n*sub\n＝サブ\nreturn\n*end\n＝終@\n",
         {"＝サブ", "＝戻り", "＝終@"}},
        {"return_continues_behind_the_label_argument",
         "*start\ngosub *sub:＝同じ行\n＝終@\n*sub\nreturn\n",
         {"＝同じ行", "＝終@"}},
        {"labels_fold_and_strings",
         "*start\nGoto *LBL\n＝無\n*lbl\nGOTO \"*Lbl2\"\n＝無\n*LBL2\nmov $0,\"*lbl3\"\ngoto $0\n＝無\n"
         "*lbl3 mov %0,5:＝%0@\n",
         {"＝５@"}},
        {"label_line_with_command_runs_it",
         "*start\n*here mov %1,%1 : inc %0\nif %0<3 goto *here\n＝%0@\n",
         {"＝３@"}},
        {"skip_forward",
         "*start\nskip 2\n＝無\n＝有\nskip 1:＝無\n＝終@\n",
         {"＝有", "＝終@"}},
        {"skip_backward",
         "*start\n＝上%0\ninc %0\nif %0<3 skip -2\n＝終@\n",
         {"＝上０", "＝上１", "＝上２", "＝終@"}},
        {"skip_zero",
         "*start\nskip 0:＝同じ\n＝終@\n",
         {"＝同じ", "＝終@"}},
        {"jumpf_jumpb",
         "*start\njumpf\n＝無\n~＝後\n~inc %0\nif %0<3 jumpb\n＝%0@\n",
         {"＝後", "＝３@"}},
        {"jumpf_finds_tilde_in_text_and_strings",
         "*start\njumpf\n＝無\nmov $0,\"a~\":＝後%0\n＝終@\n",
         {"\":＝後０", "＝終@"}},
        {"tablegoto",
         "*start\nmov $1,\"*B\"\nfor %0=-1 to 3\ngosub *t\nnext\n＝終@\n"
         "*t\ntablegoto %0, *a, *b ,\"*C\",$1\n*a\n＝ａ\nreturn\n*b\n＝ｂ\nreturn\n*c\n＝ｃ\nreturn\n",
         {"＝ａ", "＝ａ", "＝ｂ", "＝ｃ", "＝ｂ", "＝終@"}},
        {"conditions",
         "*start\nmov %0,1:mov %1,2:mov $0,\"abc\"\n"
         "if %0==1 && %1==2 ＝１\n"
         "if %0==1 & %1==3 ＝無\n"
         "if %0==5 && %9999==1 ＝無\n"  // the first false condition ends the line
         "if %0=1 ＝２\n"
         "if %0!=2 ＝３\n"
         "if %0<>1 ＝無\n"
         "if %0<2 ＝４\n"
         "if %0<=1 ＝５\n"
         "if %0>0 ＝６\n"
         "if %0>=2 ＝無\n"
         "if $0==\"abc\" ＝７\n"
         "if \"abc\"<\"abd\" ＝８\n"
         "if \"あ\">\"a\" ＝９\n"
         "if $0 != $1 ＝十\n"
         "notif %0==1 && %1==2 ＝無\n"
         "notif %0==5 && %1==5 ＝十一\n"
         "notif %0==5 && %1==2 ＝無\n"
         "if %0==1 mov %2,7:＝十二%2\n"
         "＝終@\n",
         {"＝１", "＝２", "＝３", "＝４", "＝５", "＝６", "＝７", "＝８", "＝９", "＝十", "＝十一", "＝十二７", "＝終@"}},
        {"log_conditions",
         "*start\ngoto *Seen\n*seen\nif lchk *SEEN ＝有\nif lchk *unseen ＝無\nnotif lchk \"*unseen\" ＝未見\n"
         "if fchk \"a.bmp\" ＝無\nnotif fchk \"a.bmp\" ＝未読込\n＝終@\n",
         {"＝有", "＝未見", "＝未読込", "＝終@"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = play(c.name, c.scenario);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(texts(r), c.texts);
    }
}

// The define block stands behind the story here. From the fourth line, skip -3 lands on *start,
// the lowest line a skip can reach; the skip_before_start case below goes one line further and
// fails.
TEST(ScriptFlow, SkipBackReachesTheFirstLine) {
    auto r = play("skip_first_line", "*start\n＝Ｌ%0\ninc %0\nif %0<2 skip -3\n＝終@\n*define\ngame\n");
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(texts(r), (Texts{"＝Ｌ０", "＝Ｌ１", "＝終@"}));
}

// The n-th nested gosub, from *start; the deepest one prints the depth.
std::string nestedGosubs(int depth, const std::string& atBottom = "") {
    // Each entry raises %0, so the nesting stops once depth calls are open, the one from *start
    // included. atBottom stands behind the nested call, so the deepest level reaches it first,
    // with all frames still open. Since %0 is not lowered on the way back, the outer levels run it
    // too, with fewer frames. The depth is printed after the outermost return.
    return "*start\ngosub *rec\n＝戻り%0@\n*rec\ninc %0\nif %0<" + std::to_string(depth) + " gosub *rec\n" + atBottom +
           "return\n";
}

TEST(ScriptFlow, StackLimits) {
    // A subroutine takes one stack entry, so 1000 calls fill the stack exactly and must all unwind
    // before the text is printed.
    auto ok = play("gosub_1000", nestedGosubs(1000));
    EXPECT_EQ(ok.exitStatus, 0) << ok.stderrText;
    EXPECT_EQ(texts(ok), (Texts{"＝戻り" + fw(1000) + "@"}));

    auto over = play("gosub_1001", nestedGosubs(1001));
    expectErrorBox(over, "スタックエラー", "gosub文のせいでスタックが溢れました。", "0.txt line:8");

    // A loop frame takes four entries: 996 open subroutines leave room for it.
    auto forOk = play("for_in_996", nestedGosubs(996, "if %0==996 for %1=1 to 1:next\n"));
    EXPECT_EQ(forOk.exitStatus, 0) << forOk.stderrText;
    auto forOver = play("for_in_997", nestedGosubs(997, "if %0==997 for %1=1 to 1:next\n"));
    expectErrorBox(forOver, "スタックエラー", "for文のせいでスタックが溢れました。", "0.txt line:9");
}

struct ErrorCase {
    const char* name;
    std::string scenario;
    const char* title;
    std::string message;
    const char* place;
};

TEST(ScriptFlow, Errors) {
    const std::string forFormat = "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。";
    const std::string skipOut = "SKIPがスクリプトの範囲を飛び出しました。";
    const std::string ifWrong = "if条件式が間違っています。";
    const ErrorCase cases[] = {
        {"missing_label", "*start\ngoto *Nosuch\n", "ラベルエラー", "ラベル*Nosuchは存在しません", "0.txt line:4"},
        {"end_reached", "*start\n", "スクリプトエラー", "ファイルの終端に達しました。", "0.txt line:5"},
        {"return_empty", "*start\nreturn\n", "スタックエラー", "returnとgosub文が正しく対応していません。", "0.txt line:4"},
        {"return_loop_on_top", "*start\nfor %0=1 to 2\nreturn\n", "スタックエラー",
         "returnとgosub文が正しく対応していません。", "0.txt line:5"},
        {"next_empty", "*start\nnext\n", "スタックエラー", "next文とfor文が正しく対応していません。", "0.txt line:4"},
        {"next_subroutine_on_top", "*start\nfor %0=1 to 2\ngosub *s\n*s\nnext\n", "スタックエラー",
         "next文とfor文が正しく対応していません。", "0.txt line:7"},
        {"break_empty", "*start\nbreak\n", "スタックエラー", "break文とfor文が正しく対応していません。", "0.txt line:4"},
        {"break_subroutine_on_top", "*start\nfor %0=1 to 2\ngosub *s\n*s\nbreak\n", "スタックエラー",
         "break文とfor文が正しく対応していません。", "0.txt line:7"},
        {"for_no_variable", "*start\nfor 0=1 to 2\n", "構文エラー", forFormat, "0.txt line:4"},
        {"for_no_equals", "*start\nfor %0 1 to 2\n", "構文エラー", forFormat, "0.txt line:4"},
        {"for_no_to", "*start\nfor %0=1 too 2\n", "構文エラー", forFormat, "0.txt line:4"},
        {"for_bad_step", "*start\nfor %0=1 to 2 stop 1\n", "構文エラー", forFormat, "0.txt line:4"},
        {"skip_past_end", "*start\nskip 2", "構文エラー", skipOut, "0.txt line:5"},
        {"skip_to_end", "*start\nskip 1", "スクリプトエラー", "ファイルの終端に達しました。", "0.txt line:5"},
        {"skip_before_start", "*start\nskip -4\n", "構文エラー", skipOut, "0.txt line:4"},
        {"jumpf_none", "*start\njumpf\n", "エラー", "jumpf命令が~を見つけられませんでした。", "0.txt line:4"},
        {"jumpb_none", "*start\njumpb\n", "エラー", "jumpb命令が~を見つけられませんでした。", "0.txt line:4"},
        {"if_bang", "*start\nif %0!1 =x\n", "エラー", ifWrong, "0.txt line:4"},
        {"if_other_operator", "*start\nif %0~1 =x\n", "エラー", ifWrong, "0.txt line:4"},
        {"if_no_operator", "*start\nif %0\n", "エラー", ifWrong, "0.txt line:4"},
        {"if_f_alias", "*start\nif five==5 =x\n", "エラー", ifWrong, "0.txt line:4"},
        {"if_l_word", "*start\nif lcheck *a =x\n", "エラー", ifWrong, "0.txt line:4"},
        {"goto_plain_string", "*start\ngoto \"start\"\n", "実行時エラー",
         "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。", "0.txt line:4"},
        {"unknown_command", "*start\nfoo 1\n", "構文エラー", "不正な命令\"foo\"です。", "0.txt line:4"},
        {"name_of_254", "*start\n" + std::string(254, 'Q') + "\n", "構文エラー",
         "不正な命令\"" + std::string(254, 'q') + "\"です。", "0.txt line:4"},
        {"name_of_255", "*start\n" + std::string(255, 'q') + "\n", "命令エラー",
         "長すぎるトークンです:" + std::string(255, 'q'), "0.txt line:4"},
        {"duplicate_label", "*start\n*Start\n", "エラー", "ラベル*Startの多重定義です。", "0.txt line:4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectErrorBox(play(c.name, c.scenario), c.title, c.message, c.place);
    }
}

TEST(ScriptFlow, DefineBlockErrors) {
    const ErrorCase cases[] = {
        {"no_define", "*start\n=x@\n", "ラベルエラー", "ラベル*defineは存在しません", "0.txt line:1"},
        {"text_in_define", "*define\nこんにちは\ngame\n*start\n", "定義ブロックエラー",
         "*defineブロックには、表示文はおけません。", "0.txt line:2"},
        {"fchk_in_define", "*define\nif fchk \"a.bmp\" mov %0,1\ngame\n*start\n", "エラー",
         "fchk条件式は、定義ブロックでは使えません。", "0.txt line:2"},
        {"lchk_in_define", "*define\nnotif lchk *a mov %0,1\ngame\n*start\n", "エラー",
         "lchk条件式は、定義ブロックでは使えません。", "0.txt line:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run directly instead of through play, so that the scenario is the whole of 0.txt and the
        // reported lines count from its own first line.
        ScenarioCase sc;
        sc.name = c.name;
        sc.files["0.txt"] = c.scenario;
        auto r = velk::testing::runScenario(sc);
        expectErrorBox(r, c.title, c.message, c.place);
    }
}

TEST(ScriptFlow, BreakEndsTheLoopAtTheFirstNext) {
    // With a label, break removes the loop frame and jumps there, leaving %0 at 2. The next behind
    // *out is therefore the one that fails.
    auto withLabel = play("break_label", "*start\nfor %0=1 to 5\nif %0==2 break *out\nnext\n*out\n＝外%0\nnext\n");
    EXPECT_EQ(texts(withLabel), (Texts{"＝外２"}));
    // The loop frame is gone: the next `next` has nothing to close.
    expectErrorBox(withLabel, "スタックエラー", "next文とfor文が正しく対応していません。", "0.txt line:9");

    // Without a label, break goes on behind the nearest next in the text and does not count nested
    // loops. Leaving the outer loop at %1 = 2 thus lands behind the inner next, prints ＝外２ and
    // then meets the outer next with no frame left.
    auto inner = play("break_inner_next",
                      "*start\nfor %1=1 to 2\nif %1==2 break\nfor %2=1 to 2\n＝内%1%2\nnext\n＝外%1\nnext\n＝済@\n");
    EXPECT_EQ(texts(inner), (Texts{"＝内１１", "＝内１２", "＝外１", "＝外２"}));
    expectErrorBox(inner, "スタックエラー", "next文とfor文が正しく対応していません。", "0.txt line:10");

    // Execution resumes right behind the next, within the same line, and the loop variable keeps
    // the value it had at the break.
    auto plain = play("break_plain", "*start\nfor %0=1 to 5\nif %0==3 break\n＝ｘ%0\nnext:＝後%0@\n");
    EXPECT_EQ(plain.exitStatus, 0) << plain.stderrText;
    EXPECT_EQ(texts(plain), (Texts{"＝ｘ１", "＝ｘ２", "＝後３@"}));

    // With no next to find, break runs to the end of the script and gets the ordinary end-of-file
    // error.
    auto toEnd = play("break_to_end", "*start\nfor %0=1 to 5\nbreak\n");
    expectErrorBox(toEnd, "スクリプトエラー", "ファイルの終端に達しました。", "0.txt line:7");
}

// The limit is tested at next, not at for: the loop from 5 to 1 still runs once and leaves 6 in
// its variable, and the one from 1 to 3 leaves 4. The last loop is entered within the line of its
// for statement, so next has to return to the middle of a line.
TEST(ScriptFlow, ForLoops) {
    // Every line ends in a page wait, so the window never fills up.
    auto r = play("for_loops",
                  "*start\n"
                  "for %0=1 to 3\n＝ａ%0\\\nnext\n＝%0\\\n"
                  "for %1=5 to 1\n＝ｂ%1\\\nnext\n＝%1\\\n"
                  "for %2 = 3 to 1 step -1\n＝ｃ%2\\\nnext\n"
                  "for %3=1 to 2\nfor %4=1 to 2\n＝ｄ%3%4\\\nnext\nnext\n"
                  "for %5=1 to 2\ngosub *s\nnext\n"
                  "for %6=0 to 10 step 5:＝ｅ%6\\\nnext\n"
                  "＝終@\n"
                  "*s\nfor %7=1 to 2\n＝ｓ%5%7\\\nnext\nreturn\n",
                  clicks(20));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    // These 20 segments each end in a page wait and so need one click apiece, which is the number
    // passed to play. A loop added above needs its clicks added too.
    Texts expected = {"＝ａ１", "＝ａ２", "＝ａ３", "＝４", "＝ｂ５", "＝６", "＝ｃ３", "＝ｃ２", "＝ｃ１", "＝ｄ１１", "＝ｄ１２",
                      "＝ｄ２１", "＝ｄ２２", "＝ｓ１１", "＝ｓ１２", "＝ｓ２１", "＝ｓ２２", "＝ｅ０", "＝ｅ５", "＝ｅ１０"};
    // The wait mark is part of the printed segment. The closing text ends in @ instead, so it is
    // appended only after this loop.
    for (auto& t : expected) t += "\\";
    expected.push_back("＝終@");
    EXPECT_EQ(texts(r), expected);
}

TEST(ScriptFlow, ErrorPlacesAndContext) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::string box;  // the whole text of the box
    };
    // The start of every expected box; the place, the context lines and the marks in front of them
    // differ by case.
    const std::string msg = "ラベル*nosuchは存在しません\n\n";
    // The context shows up to two lines before the failing one and stops where reading stopped, so
    // the word mov behind the label in line5 is left out. Marks follow line breaks, > for the
    // failing line and | for those before it, hence the first line of the script has none. The
    // context comes from the joined text and crosses files: in file1 the empty line is the break
    // appended after 0.txt.
    const Case cases[] = {
        {"line1", {{"0.txt", "*define goto *nosuch\n"}}, msg + "0.txt line:1\n*define goto *nosuch"},
        {"line2", {{"0.txt", "*define\ngoto *nosuch\n"}}, msg + "0.txt line:2\n*define\n>goto *nosuch"},
        {"line3", {{"0.txt", "*define\nmov %0,1\ngoto *nosuch\n"}}, msg + "0.txt line:3\n*define\n|mov %0,1\n>goto *nosuch"},
        {"line5",
         {{"0.txt", "*define\nmov %0,1\nmov %0,2\nmov %0,3\ngoto *nosuch mov\n"}},
         msg + "0.txt line:5\n\n|mov %0,2\n|mov %0,3\n>goto *nosuch "},
        // 2.txt is missing: 3.txt is reported under its number.
        {"files",
         {{"0.txt", "*define\ngame\n"}, {"1.txt", "*start\ngoto *next\n"}, {"3.txt", "*next\nmov %0,1\ngoto *nosuch\n"}},
         msg + "2.txt line:3\n\n|*next\n|mov %0,1\n>goto *nosuch"},
        {"file1",
         {{"0.txt", "*define\ngame\n"}, {"1.txt", "*start\ngoto *nosuch\n"}},
         msg + "1.txt line:2\n\n|\n|*start\n>goto *nosuch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are given whole, without play, since both the line numbers and the context
        // depend on their exact content.
        ScenarioCase sc;
        sc.name = c.name;
        sc.files = c.files;
        auto r = velk::testing::runScenario(sc);
        EXPECT_EQ(r.exitStatus, 1);
        // Compares all of the error output, so any additional line printed there fails the case as
        // well.
        EXPECT_EQ(r.stderrText, velk::testing::errorBox("ラベルエラー", c.box));
    }
}

}  // namespace
}  // namespace velk::script::testing
