// SPDX-License-Identifier: MIT
// velkora --check: small games and the exact diagnostics each must give, the
// sample game checked clean, the exit statuses, and a game folder left as it
// was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "archive/archive.h"
#include "archive/scenario_keys.h"
#include "tests/harness/scenario_case.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

ScenarioResult check(const std::string& name, std::map<std::string, std::string> files, std::vector<std::string> args = {}) {
    ScenarioCase c;
    c.name = "check-" + name;
    c.files = std::move(files);
    c.extraArgs = {"--check"};
    c.extraArgs.insert(c.extraArgs.end(), args.begin(), args.end());
    return runScenario(c);
}

ScenarioResult checkFolder(const std::string& name, const fs::path& dir) {
    ScenarioCase c;
    c.name = "check-" + name;
    c.gameDir = dir;
    c.extraArgs = {"--check"};
    return runScenario(c);
}

// An archive holding the named members, stored as they are.
std::string archiveWith(const std::vector<std::string>& names) {
    std::vector<velk::archive::ArchiveEntry> entries;
    std::uint32_t offset = 0;
    for (const std::string& n : names) {
        velk::archive::ArchiveEntry e;
        e.name = velk::archive::normaliseMemberName(n);
        e.offset = offset;
        e.storedLength = e.expandedLength = 1;
        offset += 1;
        entries.push_back(e);
    }
    std::vector<std::uint8_t> bytes = velk::archive::encodeArchiveTable(entries);
    bytes.resize(bytes.size() + names.size(), 'x');
    return {bytes.begin(), bytes.end()};
}

const std::string kDefine = "*define\ngame\n*start\n";

struct Case {
    std::string name;
    std::map<std::string, std::string> files;
    std::string expected;  // the whole output
    int status;
};

TEST(Check, GamesGiveExactlyTheirDiagnostics) {
    const Case cases[] = {
        {"clean",
         {{"0.txt", "*define\nnumalias hp,3\ngame\n*start\nbg \"bg.bmp\",1\nこんにちは@\nmov %0,hp:goto *next\n*next\nend\n"},
          {"bg.bmp", "x"}},
         "0 errors, 0 warnings in 1 file\n",
         0},
        // Unknown names, commands in the other block, and text in the define block.
        {"commands",
         {{"0.txt", "*define\nbg black,1\nnumalias a,1\nこんにちは\ngame\n*start\nbgg black,1\nnumalias b,2\nend\n"}},
         "0.txt:2: error: 不正な命令\"bg\"です。\n"
         "0.txt:2: note: bg is accepted only after game, outside the define block\n"
         "0.txt:4: error: *defineブロックには、表示文はおけません。\n"
         "0.txt:7: error: 不正な命令\"bgg\"です。\n"
         "0.txt:8: error: 不正な命令\"numalias\"です。\n"
         "0.txt:8: note: numalias is accepted only in the define block (from *define to game)\n"
         "4 errors, 0 warnings in 1 file\n",
         1},
        // Each reader's own message; the statements behind an error on the
        // same line are not read, the next line is.
        {"arguments",
         {{"0.txt", kDefine + "mov %0 1\nmov $0,\"open\nmov %0,x:bgg\nmov %0,1234567890123456789\n"
                              "bg #12345g,1\nmov 5,1\ngoto nowhere\nif %0 ! 1 end\nfor %0=1 until 3\nend\n"}},
         "0.txt:4: error: コンマが必要なところにコンマが有りません。\n"
         "0.txt:5: error: 文字列中に改行が有ります。\n"
         "0.txt:6: error: 数字がくるべきところに数字がありません。\n"
         "0.txt:7: error: 数字が長すぎます。:1234567890123456789\n"
         "0.txt:8: error: カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。\n"
         "0.txt:9: error: movの第一引数は数字／文字変数／配列です。\n"
         "0.txt:10: error: ラベル名が来るべきところにラベル名が来ませんでした。\n"
         "0.txt:11: error: if条件式が間違っています。\n"
         "0.txt:12: error: for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。\n"
         "9 errors, 0 warnings in 1 file\n",
         1},
        // Every way of naming a label is checked, whatever the run would
        // take; labels nothing names are warned about.
        {"labels",
         {{"0.txt", "*define\ntextgosub *tg\nrgosub *rg\ngame\n*start\ngoto *a\ngosub \"*B\"\n"
                    "select \"x\",*c,\"y\",*d\ncsel \"x\",*e\ntablegoto %0,*a,*f,*g\n"
                    "trap *h\nbtnwait %0\nif lchk *i goto *a\n*a\n*b\n*d\n*lonely\nend\n*tg\nreturn\n*A\n"}},
         "0.txt:3: error: ラベル*rgは存在しません\n"
         "0.txt:8: error: ラベル*cは存在しません\n"
         "0.txt:9: error: ラベル*eは存在しません\n"
         "0.txt:10: error: ラベル*fは存在しません\n"
         "0.txt:10: error: ラベル*gは存在しません\n"
         "0.txt:11: error: ラベル*hは存在しません\n"
         "0.txt:13: error: ラベル*iは存在しません\n"
         "0.txt:17: warning: label *lonely is never named by a jump\n"
         "0.txt:21: error: ラベル*Aの多重定義です。\n"
         "8 errors, 1 warning in 1 file\n",
         1},
        // Pictures (also inside image tags and effect masks), sounds, voices
        // and movies that are neither loose nor in the archives.
        {"resources",
         {{"0.txt", "*define\nvka\neffect 10,15,300,\"nomask15.bmp\"\ngame\n*start\nbg \"here.bmp\",1\nbg \"packed.bmp\",1\nbg \"gone.bmp\",1\n"
                    "lsp 1,\":a/2,100,0;sprite.bmp\",0,0\nld c,\":c;Pics/Packed2.BMP\",1\nwave \"se.wav\"\n"
                    "dwave 1,\"se.wav\"\nplay \"bgm.mid\"\nmpegplay \"op.mpg\",1\nvhello\ndvhere\n"
                    "print 18,500,\"nomask.bmp\"\nprint 18,500,\"here.bmp\"\nprint 77\nend\n"},
          {"here.bmp", "x"},
          {"voice/here.wav", "x"},
          {"arc.vka", archiveWith({"packed.bmp", "pics\\packed2.bmp"})}},
         "0.txt:3: error: ファイルnomask15.bmpを開けません。\n"
         "0.txt:8: error: ファイルgone.bmpを開けません。\n"
         "0.txt:9: error: ファイルsprite.bmpを開けません。\n"
         "0.txt:11: error: ファイルse.wavを開けません。\n"
         "0.txt:12: error: ファイルse.wavを開けません。\n"
         "0.txt:13: error: ファイルbgm.midを開けません。\n"
         "0.txt:14: error: ファイルop.mpgを開けません。\n"
         "0.txt:15: error: ファイルvoice\\hello.wavを開けません。\n"
         "0.txt:17: error: ファイルnomask.bmpを開けません。\n"
         "0.txt:19: error: 未定義のエフェクトを使いました\n"
         "10 errors, 0 warnings in 1 file\n",
         1},
        // The window set up before the text: a line too wide for it, and a
        // page that runs past its last row without a page wait. From an
        // empty page they stop every run; behind a label that a jump may
        // reach with another page they are a guess.
        {"text-fit",
         {{"0.txt", kDefine + "setwindow 8,16,10,2,26,26,0,2,20,1,1,#999999,0,0,639,479\n"
                              "一二三四五六七八九十@\n一二三四五六七八九十一二三四五六七八九十一二三\\\n"
                              "一行目@\n二行目@\n三行目@\n四行目\\\n"
                              "一行目@\n*more\n二行目@\n三行目\\\ngoto *more\n"}},
         "0.txt:6: error: 文字が枠をはみ出してしまいました。\n"
         "0.txt:8: error: 文字が枠をはみ出してしまいました。\n"
         "0.txt:13: warning: 文字が枠をはみ出してしまいました。\n"
         "2 errors, 1 warning in 1 file\n",
         1},
        // A text line that begins with a half-width word is a command.
        {"read-as-command",
         {{"0.txt", kDefine + "AVIの動画を見た。@\nend終わり\n"}},
         "0.txt:4: error: 文字列が来るべきところに文字列がありません。\n"
         "0.txt:4: note: the line is read as the command avi: a text line cannot begin with a half-width word "
         "(write it as ＡＶＩ)\n"
         "0.txt:5: note: the line is read as the command end: a text line cannot begin with a half-width word "
         "(write it as ｅｎｄ)\n"
         "1 error, 0 warnings in 1 file\n",
         1},
        // Two half-width characters share a cell: after an odd run, the
        // next byte is the other half of a cell, be it a full-width
        // character's first byte or a wait. Even runs are fine.
        {"half-width-pairs",
         {{"0.txt", kDefine + "猫ABCで猫@\n猫ABで猫@\n猫ABC@\n猫AB@\n猫1\\\n猫12\\\nend\n"}},
         "0.txt:4: warning: an odd number of half-width characters before a full-width one: the rest of the line "
         "prints as other characters (make the run even, e.g. with a space)\n"
         "0.txt:6: warning: an odd number of half-width characters before \"@\": it is printed, not obeyed (make the "
         "run even, e.g. with a space)\n"
         "0.txt:8: warning: an odd number of half-width characters before \"\\\": it is printed, not obeyed (make "
         "the run even, e.g. with a space)\n"
         "0 errors, 3 warnings in 1 file\n",
         0},
        // The sprite programs of extended buttons.
        {"button-programs",
         {{"0.txt", kDefine + "lsp 1,\"b.bmp\",0,0\nexbtn_d \"C1\"\nexbtn 1,1,\"P1,1C2\"\nexbtn_d \"C1X\"\n"
                              "exbtn 1,2,\"P12345678901234567890\"\nend\n"},
          {"b.bmp", "x"}},
         "0.txt:7: error: 拡張ボタン指定が間違っています。\n"
         "0.txt:8: error: 数字が長すぎます。:1234567890123456789\n"
         "2 errors, 0 warnings in 1 file\n",
         1},
        // Lines count from the start of each file; a missing *start is said.
        {"files",
         {{"0.txt", "*define\ngame\n*begin\ngoto *more\n"}, {"1.txt", "*more\n\nbgg\n"}, {"3.txt", "; three\nbgg\n"}},
         "0.txt:1: error: ラベル*startは存在しません\n"
         "0.txt:3: warning: label *begin is never named by a jump\n"
         "1.txt:3: error: 不正な命令\"bgg\"です。\n"
         "3.txt:2: error: 不正な命令\"bgg\"です。\n"
         "3 errors, 1 warning in 3 files\n",
         1},
        // Names a game may not reach: outside the game folder.
        {"outside",
         {{"0.txt", kDefine + "filecreate \"../x.txt\"\nfileremove \"/etc/hosts\"\ngetini $0,\"..\\a.ini\",\"s\",\"k\"\n"
                              "filecreate \"sub/../inside.txt\"\nend\n"}},
         "0.txt:4: warning: \"../x.txt\" lies outside the game folder: the game may not reach it\n"
         "0.txt:5: warning: \"/etc/hosts\" lies outside the game folder: the game may not reach it\n"
         "0.txt:6: warning: \"..\\a.ini\" lies outside the game folder: the game may not reach it\n"
         "0 errors, 3 warnings in 1 file\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioResult r = check(c.name, c.files);
        EXPECT_EQ(r.stdoutText, c.expected) << r.stderrText;
        EXPECT_EQ(r.exitStatus, c.status);
    }
}

TEST(Check, SampleGameChecksClean) {
    const ScenarioResult r = checkFolder("sample", VELK_EXAMPLES_DIR "/demo");
    EXPECT_EQ(r.exitStatus, 0) << r.stdoutText << r.stderrText;
    EXPECT_EQ(r.stdoutText, "0 errors, 0 warnings in 1 file\n");
}

// A game that writes files, saves and ends when it runs leaves its folder
// as it was when it is checked, and the check goes on behind `end`.
TEST(Check, WritesNothingAndRunsNothing) {
    const ScenarioResult r =
        check("writes", {{"0.txt", "*define\nglobalon\ngame\n*start\nmov %200,1\nfilecreate \"made.txt\"\n"
                                   "fileremove \"keep.txt\"\nsavegame 1\nbw2a \"pic.bmp\"\nwinexec \"touch ran\",1\n"
                                   "shell \"ran2\"\nend\nbgg\n"},
                          {"keep.txt", "keep"},
                          {"pic.bmp", "x"}});
    EXPECT_EQ(r.stdoutText, "0.txt:13: error: 不正な命令\"bgg\"です。\n1 error, 0 warnings in 1 file\n") << r.stderrText;
    EXPECT_EQ(r.exitStatus, 1);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(r.gameDir)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"0.txt", "keep.txt", "pic.bmp"}));
}

// A scenario in UTF-8 with a byte-order mark is read as the engine reads it;
// one that cannot be read says where.
TEST(Check, ReadsScenarioFilesAsTheEngineDoes) {
    const fs::path dir = caseRoot() / ("check-utf8-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "0.txt", std::ios::binary) << "\xEF\xBB\xBF*define\ngame\n*start\n今日は～@\nbgg\nend\n";
    ScenarioResult r = checkFolder("utf8", dir);
    EXPECT_EQ(r.stdoutText, "0.txt:5: error: 不正な命令\"bgg\"です。\n1 error, 0 warnings in 1 file\n");
    EXPECT_EQ(r.exitStatus, 1);

    std::ofstream(dir / "0.txt", std::ios::binary) << "\xEF\xBB\xBF*define\ngame\n*start\n\xFF\xFE\nend\n";
    r = checkFolder("utf8-bad", dir);
    EXPECT_EQ(r.stdoutText, "0.txt:4: error: 0.txtの4行目はUTF-8として読めません。\n1 error, 0 warnings in 0 files\n");
    EXPECT_EQ(r.exitStatus, 1);
}

// What the reading did to a file's characters is said where it did it.
TEST(Check, SaysHowEachFileWasRead) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        std::string name;
        std::string first;  // 0.txt, byte for byte
        std::string second;  // 1.txt, byte for byte; none when empty
        std::string expected;
    } cases[] = {
        {"utf8-unmarked", kDefine + "今日は～@\nend\n", "",
         "0.txt:1: warning: the file looks like UTF-8 but has no byte-order mark, so it is read as cp932: give it "
         "the mark, or check and run the game with --scenario-encoding utf-8\n"
         "0.txt:4: warning: an odd number of half-width characters before a full-width one: the rest of the line "
         "prints as other characters (make the run even, e.g. with a space)\n"
         "0 errors, 2 warnings in 1 file\n"},
        // Plain ASCII reads the same either way; cp932 text is no UTF-8.
        {"ascii-and-cp932", kDefine + "goto *more\n", "*more\n" + toCp932("今日は～@\nend\n"), "0 errors, 0 warnings in 2 files\n"},
        {"yen-and-overline", mark + kDefine + "goto *more\n", mark + "*more\n\n値段は¥1000です‾@\nend\n",
         "1.txt:3: note: U+00A5 is read as the full-width ￥ (its half-width cp932 form would be \\, a page wait)\n"
         "1.txt:3: note: U+203E is read as the full-width ￣ (its half-width cp932 form would be ~, which the "
         "interpreter skips)\n"
         "0 errors, 0 warnings in 2 files\n"},
        {"unconvertible-second", mark + kDefine + "goto *more\n", mark + "*more\n😀@\n",
         "1.txt:2: error: 1.txtの2行目の文字U+1F600はシフトJISで表せません。\n1 error, 0 warnings in 0 files\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path dir = caseRoot() / ("check-" + k.name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "0.txt", std::ios::binary) << k.first;
        if (!k.second.empty()) std::ofstream(dir / "1.txt", std::ios::binary) << k.second;
        const ScenarioResult r = checkFolder(k.name, dir);
        EXPECT_EQ(r.stdoutText, k.expected) << r.stderrText;
    }
}

// A packed scenario has no file boundaries: its lines count from its start.
TEST(Check, PackedScenarioIsNamedByItsFile) {
    std::string packed = toCp932("*define\ngame\n*start\nこんにちは@\nbgg\nend\n");
    for (char& c : packed) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ velk::archive::kScenarioKey);
    const ScenarioResult r = check("packed", {{"velkscn.dat", packed}});
    EXPECT_EQ(r.stdoutText, "velkscn.dat:5: error: 不正な命令\"bgg\"です。\n1 error, 0 warnings in 1 file\n");
    EXPECT_EQ(r.exitStatus, 1);
}

TEST(Check, FolderWithoutScenarioIsAUsageError) {
    const fs::path dir = caseRoot() / ("check-empty-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ScenarioResult r = checkFolder("empty", dir);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_NE(r.stderrText.find("no scenario"), std::string::npos) << r.stderrText;
}

}  // namespace
