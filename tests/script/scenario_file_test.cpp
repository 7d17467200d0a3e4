// SPDX-License-Identifier: MIT
// Reading loose and packed scenarios, and positions back to file and line.
#include <filesystem>
#include <fstream>
#include <span>

#include "archive/scenario_keys.h"
#include "engine/core/scenario_file.h"
#include "platform/files.h"
#include "tests/support/engine_fixture.h"

namespace velk::script::testing {
namespace {

namespace fs = std::filesystem;
using velk::testing::cp932;

// The scenario files are written into the fixture's folder, the game folder.
class ScenarioFileTest : public velk::testing::EngineFixture {
protected:
    // Binary mode keeps the line breaks exactly as given. The temporary stream closes at the end
    // of its statement, so the bytes are written before e.files is told that the folder changed.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_.path() / name, std::ios::binary) << bytes;
        e.files.invalidate();
    }
    void remove(const std::string& name) {
        fs::remove(folder_.path() / name);
        e.files.invalidate();
    }
    // Writes the packed form of the given plain content.
    void writePacked(const std::string& name, const std::string& plain, std::span<const std::uint8_t> key) {
        // XOR with the repeating key is its own inverse, so decoding is the same operation. The
        // key must not be empty, as its size is the divisor.
        std::string out = plain;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
        write(name, out);
    }
    // Loads again from the current folder content and returns the buffer without its closing zero,
    // which is checked at the index given by length.
    std::string loaded() {
        loadScenario(e);
        const auto& b = e.script.buffer;
        EXPECT_EQ(b.bytes[static_cast<std::size_t>(b.length)], 0);
        return std::string(b.bytes.begin(), b.bytes.begin() + b.length);
    }
};

// An array, so that writePacked can take the single byte as a span just like the longer key.
constexpr std::array<std::uint8_t, 1> kOneByteKey{archive::kScenarioKey};

TEST_F(ScenarioFileTest, LooseFilesInTextMode) {
    write("0.txt", cp932("*define\r\ngame\r\n"));
    // A lone CR stays, CR LF becomes LF, and byte 0x1A ends the file's text.
    write("1.txt", "a\rb\r\n\x1A" "ignored");
    write("3.txt", cp932("*start\nあ@"));
    EXPECT_EQ(loaded(), cp932("*define\ngame\n\na\rb\n\n*start\nあ@\n"));
    const auto& ends = e.script.buffer.fileEnds;
    // Each end is the position of the LF appended after the file. 0.txt gives 8 + 5 = 13 bytes,
    // 1.txt starts at 14 and adds 4, and 3.txt starts at 19 and adds 10, with あ taking two bytes.
    EXPECT_EQ(ends[0], 13);
    EXPECT_EQ(ends[1], 18);
    EXPECT_EQ(ends[2], kMissingFileEnd);
    EXPECT_EQ(ends[3], 29);
    EXPECT_EQ(ends[99], kMissingFileEnd);
}

TEST_F(ScenarioFileTest, FileAndLineOfPositions) {
    // 0.txt two lines, 1.txt one, 2.txt missing, 3.txt three.
    write("0.txt", "a\nb\n");
    write("1.txt", "c");
    write("3.txt", "d\ne\nf");
    std::string s = loaded();
    ASSERT_EQ(s, "a\nb\n\nc\nd\ne\nf\n");
    struct Case {
        std::int32_t position;
        int file, line;
    };
    const Case cases[] = {
        {0, 0, 1}, {1, 0, 1}, {2, 0, 2}, {4, 0, 3},  // the LF appended after 0.txt
        {5, 1, 1},                                   // c, the first byte of 1.txt
        {6, 1, 1},
        {7, 2, 1},                                   // d: behind the missing 2.txt, counted as it
        {9, 2, 2},  {11, 2, 3}, {12, 2, 3},
        {13, 2, 4},                                  // the end stays with the last file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        FileLine fl = positionToFileLine(e, c.position);
        EXPECT_EQ(fl.file, c.file);
        EXPECT_EQ(fl.line, c.line);
    }
    // A position far past the end gives the same answer as the end itself.
    FileLine outside = positionToFileLine(e, 1000000);
    EXPECT_EQ(outside.file, 2);
    EXPECT_EQ(outside.line, 4);
}

TEST_F(ScenarioFileTest, PackedGivesTheLooseBufferPlusOneLineBreak) {
    const std::string files[] = {cp932("*define\r\ngame\r\n*start\r\n"), cp932("こんにちは@\n"), ""};
    std::string plain;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        write(std::to_string(i) + ".txt", files[i]);
        std::string text = files[i];
        // Removes only the CR of each pair, to build by hand what text mode reading gives.
        for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
        plain += text + "\n";
    }
    std::string loose = loaded();
    // The loose files have to go first, because they win over a packed scenario.
    for (std::size_t i = 0; i < std::size(files); ++i) remove(std::to_string(i) + ".txt");
    writePacked("velkscn.dat", plain, kOneByteKey);
    EXPECT_EQ(loaded(), loose + "\n");
    // No file boundaries: file 0, lines from the start.
    FileLine fl = positionToFileLine(e, static_cast<std::int32_t>(plain.find(cp932("こ"))));
    EXPECT_EQ(fl.file, 0);
    EXPECT_EQ(fl.line, 5);  // 0.txt ends in a line break, then the packer's

    // velkscn.dat is still in the folder, so this also shows that velk_sec.dat is preferred to it;
    // the loose 0.txt written next then wins over both.
    writePacked("velk_sec.dat", "secure\n", archive::kSecureScenarioKey);
    EXPECT_EQ(loaded(), "secure\n\n");
    write("0.txt", "loose");
    EXPECT_EQ(loaded(), "loose\n");
}

TEST_F(ScenarioFileTest, EmptyAndMissingScenarios) {
    EXPECT_EQ(loaded(), "");
    EXPECT_EQ(e.script.buffer.length, 0);
    // An empty packed file still gets its closing line break, whereas a folder with no scenario
    // leaves the buffer empty.
    write("velkscn.dat", "");
    EXPECT_EQ(loaded(), "\n");
}

TEST_F(ScenarioFileTest, ScreenModeSwitch) {
    struct Case {
        const char* first;
        int width;
    };
    // The switch is compared as a prefix at the very first byte and with exact letter case, so
    // ;mode8000 counts, while a leading blank or capitals do not.
    const Case cases[] = {{";mode800\n", 800}, {";mode800", 800}, {";mode8000 x\n", 800}, {" ;mode800\n", 640},
                          {";MODE800\n", 640}, {";mode80\n", 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Set back for every case, or the 800 of an earlier case would hide a switch that was not
        // recognised.
        e.shell.screenWidth = 640;
        e.shell.screenHeight = 480;
        write("0.txt", c.first);
        loaded();
        EXPECT_EQ(e.shell.screenWidth, c.width);
        EXPECT_EQ(e.shell.screenHeight, c.width == 800 ? 600 : 480);
    }
}

TEST_F(ScenarioFileTest, LengthLimit) {
    const std::int32_t fits = kScriptBufferSize - 1;  // the LF included; the zero takes the last byte
    // The LF appended on loading brings this to exactly the limit; one more letter is too long.
    write("0.txt", std::string(static_cast<std::size_t>(fits - 1), 'a'));
    EXPECT_EQ(static_cast<std::int32_t>(loaded().size()), fits);

    write("0.txt", std::string(static_cast<std::size_t>(fits), 'a'));
    expectError([&] { loadScenario(e); }, "エラー", "シナリオが長すぎます。");

    // Two files that reach the limit together.
    write("0.txt", std::string(static_cast<std::size_t>(fits / 2), 'a'));
    // Each half is far below the limit, but the two with their appended line breaks come to at
    // least fits + 1 bytes, so the limit holds for the joined text.
    write("1.txt", std::string(static_cast<std::size_t>(fits / 2), 'b'));
    expectError([&] { loadScenario(e); }, "エラー", "シナリオが長すぎます。");

    remove("0.txt");
    remove("1.txt");
    // The packed form gets a line break as well, so its limit is also one byte below fits.
    writePacked("velkscn.dat", std::string(static_cast<std::size_t>(fits - 1), 'p'), kOneByteKey);
    EXPECT_EQ(static_cast<std::int32_t>(loaded().size()), fits);
    writePacked("velkscn.dat", std::string(static_cast<std::size_t>(fits), 'p'), kOneByteKey);
    expectError([&] { loadScenario(e); }, "エラー", "シナリオが長すぎます。");
}

}  // namespace
}  // namespace velk::script::testing
