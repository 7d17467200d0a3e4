// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "archive/archive.h"
#include "archive/codecs.h"
#include "picture/surface.h"
#include "platform/encoding.h"
#include "tests/support/files.h"
#include "tools/run_tool.h"

namespace velk::archive {
namespace {

using velk::testing::makeBmp;
using velk::testing::namesIn;
using velk::testing::quoted;
using velk::testing::randomBytes;
using velk::testing::readFile;
using velk::testing::runTool;
using velk::testing::ScratchFolder;
using velk::testing::writeFile;
using velk::testing::writeText;
namespace fs = std::filesystem;

// Runs the archive tool as a separate process on folders made in a scratch directory, then judges
// it by its exit code, its messages and the files it leaves. Archives it writes are read back
// through the library's own table reader, and in the round trip also through its lookup and
// decoders, so the tool and the reading code are checked against each other. The fixture holds the
// source folder, which each test fills before it starts the tool. The last test needs no folder
// and puts the same command line questions to three tools.
const std::string kVelkarc = VELKARC_PATH;

// The header text is copied over the first 16 of n random bytes without its terminating null, so n
// must be at least 16 or the copy would run past the end of the vector.
std::vector<std::uint8_t> wave(std::size_t n, unsigned seed) {
    auto b = randomBytes(n, seed);
    const char head[] = "RIFF....WAVEfmt ";
    std::copy(head, head + 16, b.begin());
    return b;
}

// A table that cannot be read is recorded as a failure, but an empty one is still returned: a
// fatal assertion cannot be used in a function that returns a value. Callers therefore go on and
// must check the entries themselves.
ArchiveTable tableOf(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    auto table = readArchiveTable(in);
    EXPECT_TRUE(table.has_value());
    return table.value_or(ArchiveTable{});
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class Velkarc : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Must stay below scratch, whose path it uses during initialisation. The folder is a child of
    // scratch so that an archive can be written beside it, and a listing of scratch then shows any
    // stray file.
    fs::path src = scratch.path() / "game";
};

TEST_F(Velkarc, PacksAFolderAndEveryMemberComesBackIdentical) {
    std::map<std::string, std::vector<std::uint8_t>> files;  // archive name -> bytes
    // Keeps the bytes under the name the archive should give them: lower case, backslashes between
    // folders, cp932 characters. The file has to be written before the bytes are moved into the
    // map.
    auto add = [&](const std::string& rel, const std::string& member, std::vector<std::uint8_t> bytes) {
        writeFile(src / rel, bytes);
        files[member] = std::move(bytes);
    };
    // A new seed for each of the 24 pictures. The odd widths make rows that need padding to four
    // bytes: at 24 bits, width 3 has 9 bytes of pixels in a row of 12.
    int seed = 1;
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (int w : {1, 3, 5, 13}) {
            const std::string name = "b" + std::to_string(bits) + "_" + std::to_string(w) + ".BMP";
            std::string member = name;
            for (char& c : member) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            add("pics/" + name, "pics\\" + member, makeBmp(w, 1 + w % 4, bits, static_cast<unsigned>(seed++)));
        }
    add("Voice/A01.WAV", "voice\\a01.wav", wave(70000, 5));
    add("scenario.txt", "scenario.txt", {'h', 'i', '\n'});
    add("empty.dat", "empty.dat", {});
    add("背景.txt", platform::sj("背景.txt"), {'j', 'p'});
    add("fake.bmp", "fake.bmp", {'n', 'o', 't'});  // not a bitmap: stored

    const auto run = runTool(kVelkarc, quoted(src.string()) + " " + quoted((scratch.path() / "arc.vka").string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("アーカイブ作成中です。"), std::string::npos);
    EXPECT_NE(run.out.find("サブディレクトリ" + (src / "Voice").string() + "/を発見しました。"), std::string::npos);
    EXPECT_NE(run.out.find("終了しました。"), std::string::npos);
    // Output that is no terminal gets whole lines: no progress written over
    // with carriage returns, each member's kind line followed by its sizes.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_NE(run.out.find("Type:その他（無圧縮）\n元データ："), std::string::npos);
    EXPECT_NE(run.out.find("Type:256色BMP（変形LZSS形式）\n元データ："), std::string::npos);
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"arc.vka", "game"}));  // no file of the writing left

    const ArchiveTable table = tableOf(scratch.path() / "arc.vka");
    ASSERT_EQ(table.entries.size(), files.size());
    // Members must lie back to back, with offsets counted from 0: the first entry is at 0, the
    // second at the first one's stored length, and so on without gaps.
    std::uint32_t offset = 0;
    std::string previous;
    for (const ArchiveEntry& e : table.entries) {
        // The strict comparison also rules out duplicates. std::string compares bytes as unsigned,
        // so cp932 lead bytes sort after ASCII.
        EXPECT_LT(previous, e.name);  // byte order of the names
        previous = e.name;
        EXPECT_EQ(e.offset, offset) << e.name;
        offset += e.storedLength;
        // Has to come before files[e.name], which would add an empty entry for an unknown name.
        ASSERT_TRUE(files.count(e.name)) << e.name;
        const auto& original = files[e.name];
        EXPECT_EQ(e.expandedLength, original.size()) << e.name;
        // Byte 28 of a bitmap is the low byte of its bit count, and 54 is the size of the two
        // usual headers. So 8 gives LZSS and 24 gives SPB, while the three bytes of fake.bmp give
        // 0, which means stored.
        const int bits = e.name.ends_with(".bmp") && original.size() > 54 ? original[28] : 0;
        const std::uint8_t kind = bits == 0 ? kindStored : bits <= 8 ? kindLzss : kindSpb;
        EXPECT_EQ(e.kind, kind) << e.name;
    }
    EXPECT_EQ(table.dataStart, archiveDataStart(table.entries));

    // Every member through the engine's own lookup and decoders.
    ArchiveSet set;
    set.enabled = true;
    platform::GameFiles gameFiles;
    platform::TempFolder temp;
    temp.create();
    setTemporaryFolder(set, temp.path());
    for (const auto& [member, original] : files) {
        ArchiveEntry e;
        std::string path;
        const std::int64_t at = findArchiveEntry(set, gameFiles, member, e, path);
        ASSERT_GE(at, 0) << member;
        // These pictures are compared as pixels, not as file bytes. The original goes through a
        // Surface first, so that both sides have the same pixel layout.
        if (e.kind == kindSpb) {
            std::ifstream in(gameFiles.resolve(path), std::ios::binary);
            in.seekg(at);
            picture::DibBitmap decoded, expected;
            ASSERT_TRUE(decodeSpb(in, e.storedLength, decoded));
            ASSERT_TRUE(expected.loadMemory(original));
            picture::Surface want;
            want.adopt(std::move(expected));
            EXPECT_EQ(decoded.pixels, want.bits) << member;
            continue;
        }
        // The file compared is the one that name holds after the call, so the map's key is copied,
        // not passed itself.
        std::string name = member;
        ASSERT_TRUE(loadResource(set, gameFiles, name)) << member;
        EXPECT_EQ(readFile(gameFiles.resolve(name)), original) << member;
    }

    // A second run writes the same bytes.
    const auto again = runTool(kVelkarc, quoted(src.string()) + " " + quoted((scratch.path() / "again.vka").string()));
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_EQ(readFile(scratch.path() / "again.vka"), readFile(scratch.path() / "arc.vka"));
}

// A link in the folder is packed as the file it names only while that file
// lies inside the folder: one that points out (at another of the author's
// files, say) is left out, and a warning names it.
TEST_F(Velkarc, ALinkOutOfTheFolderIsNotPacked) {
    writeText(src / "inside.txt", "inside");
    writeText(scratch.path() / "private.txt", "the author's own");
    fs::create_symlink("inside.txt", src / "inlink.txt");
    fs::create_symlink(scratch.path() / "private.txt", src / "outlink.txt");
    fs::create_directories(src / "sub");
    // A relative link is resolved from the folder it lies in: from game/sub, two steps up reach
    // scratch, where private.txt is. This covers the relative way out, as outlink.txt covers the
    // absolute one.
    fs::create_symlink("../../private.txt", src / "sub" / "climb.txt");

    const auto run = runTool(kVelkarc, quoted(src.string()) + " " + quoted((scratch.path() / "arc.vka").string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const ArchiveEntry& e : tableOf(scratch.path() / "arc.vka").entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"inlink.txt", "inside.txt"}));
    for (const char* link : {"outlink.txt", "climb.txt"})
        EXPECT_NE(run.out.find(std::string(link) + "はフォルダの外を指すリンクなので、アーカイブに入れません。"), std::string::npos)
            << link << "\n" << run.out;
}

TEST_F(Velkarc, DefaultArchiveGoesIntoTheFolderAndIsNeverPackedIntoItself) {
    writeText(src / "a.txt", "a");
    ASSERT_EQ(runTool(kVelkarc, quoted(src.string())).exitCode, 0);
    ASSERT_TRUE(fs::exists(src / "arc.vka"));
    // The second run finds arc.vka already in its source folder. A single entry afterwards shows
    // that it was passed over.
    ASSERT_EQ(runTool(kVelkarc, quoted(src.string())).exitCode, 0);
    const ArchiveTable table = tableOf(src / "arc.vka");
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].name, "a.txt");
}

TEST_F(Velkarc, RefusalsWriteNothingAndFail) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string args;
        std::string prefix;
        std::string message;
    };
    const std::string target = quoted((scratch.path() / "out.vka").string());
    // In the write failure case, ulimit caps the file size far below the 300000 random bytes, and
    // the ignored XFSZ signal makes the write return an error instead of killing the tool. The two
    // names that differ only in case need a file system that keeps them apart; as members, both
    // would become a.txt.
    const std::vector<Case> cases = {
        {"name without a cp932 form", [&] { writeText(src / "smile😀.txt", "x"); }, quoted(src.string()) + " " + target,
         "", "smile😀.txt"},
        {"names differing only in case", [&] { writeText(src / "A.txt", "1"); writeText(src / "a.txt", "2"); },
         quoted(src.string()) + " " + target, "", "大文字と小文字"},
        {"archive cannot be written", [&] { writeFile(src / "big.dat", randomBytes(300000, 2)); },
         quoted(src.string()) + " " + target, "trap '' XFSZ; ulimit -f 100;", "Output error"},
        {"archive folder missing", [&] { writeText(src / "a.txt", "a"); },
         quoted(src.string()) + " " + quoted((scratch.path() / "nowhere" / "x.vka").string()), "", "作れませんでした"},
        {"folder missing", [] {}, quoted((scratch.path() / "none").string()) + " " + target, "",
         "フォルダ" + (scratch.path() / "none").string() + "が見つかりません。\nエラーです！終了します。\n"},
        {"a file given as the folder", [&] { writeText(src / "a.txt", "a"); },
         quoted((src / "a.txt").string()) + " " + target, "",
         (src / "a.txt").string() + "はフォルダではありません。\nエラーです！終了します。\n"},
        {"the tool's own folder", [] {}, quoted(fs::path(kVelkarc).parent_path().string()) + " " + target, "",
         "この実行ファイル自身のあるフォルダはアーカイブ化できません。"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder. It is made again even for cases that prepare
        // nothing, because the listing at the end of the loop expects exactly "game".
        fs::remove_all(src);
        fs::create_directories(src);
        c.prepare();
        const auto run = runTool(kVelkarc, c.args, c.prefix);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << c.what << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("終了しました。"), std::string::npos) << c.what;
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"game"}) << c.what;  // no archive, no file of the writing
    }
}

TEST_F(Velkarc, AnArchiveNameOfTheLongestLengthIsWritten) {
    // 255 bytes, the longest file name the file system takes: any name
    // made longer for the writing would not fit.
    writeText(src / "a.txt", "a");
    // 251 letters and the four bytes of ".vka" make 255.
    const std::string name = std::string(251, 'n') + ".vka";
    const auto run = runTool(kVelkarc, quoted(src.string()) + " " + quoted((scratch.path() / name).string()));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"game", name}));
    EXPECT_EQ(tableOf(scratch.path() / name).entries.size(), 1u);
}

TEST_F(Velkarc, CommandLine) {
    const auto help = runTool(kVelkarc, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: velkarc FOLDER [ARCHIVE]"), std::string::npos);
    // No folder and no terminal to ask at.
    const auto none = runTool(kVelkarc, "");
    // A usage error has its own exit code, 2, and writes to standard error, whereas requested help
    // goes to standard output with 0.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("usage"), std::string::npos);
}

// Each tool says its version, and an option it does not know is a usage
// error, never a folder of that name.
TEST(Tools, SayTheirVersionAndRefuseUnknownOptions) {
    // The list needs one type for all its pairs, so the path macros are wrapped in std::string to
    // match kVelkarc.
    for (const auto& [tool, name] : {std::pair{kVelkarc, "velkarc"}, std::pair{std::string(VELKALPHA_PATH), "velkalpha"},
                                     std::pair{std::string(VELKPACK_PATH), "velkpack"}}) {
        SCOPED_TRACE(name);
        const auto version = runTool(tool, "--version");
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, std::string(name) + " " + VELKORA_VERSION + "\n");
        // One letter more than a known option, so a tool that matched only the beginning would be
        // caught.
        const auto unknown = runTool(tool, "--versions");
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_NE(unknown.err.find("usage: " + std::string(name)), std::string::npos) << unknown.err;
        EXPECT_EQ(unknown.out.find("見つかりません"), std::string::npos) << "not taken for a folder";
    }
}

}  // namespace
}  // namespace velk::archive
