// SPDX-License-Identifier: MIT
// The game's view of the file system: names in cp932, any letter case, `\`.
#include <gtest/gtest.h>

#include <fstream>
#include <type_traits>

#include "platform/encoding.h"
#include "platform/files.h"
#include "tests/harness/scenario_case.h"

namespace fs = std::filesystem;
namespace platform = velk::platform;

namespace {

class GameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = velk::testing::caseRoot() / ("files-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "Data" / "Sub");
        std::ofstream(dir_ / "Data" / "Sub" / "Pic.BMP") << "x";
        std::ofstream(dir_ / "Data" / "音声.wav") << "y";
        old_ = fs::current_path();
        ASSERT_TRUE(platform::setWorkingFolder(dir_));
    }
    void TearDown() override {
        platform::setWorkingFolder(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

TEST_F(GameFiles, ResolvesAnyCaseAndEitherSeparator) {
    struct Case {
        std::string name;  // UTF-8 here, cp932 for the resolver
        bool exists;
    };
    const Case cases[] = {
        {"data\\sub\\pic.bmp", true},  {"DATA/SUB/PIC.BMP", true}, {"Data/Sub/Pic.BMP", true},
        {"data\\\\sub//pic.bmp", true}, {"data\\音声.WAV", true},   {"data\\sub\\pic.bm", false},
        {"nothing\\pic.bmp", false},
    };
    platform::GameFiles files;
    for (const auto& c : cases) {
        std::string sjis = *platform::utf8ToCp932(c.name);
        EXPECT_EQ(files.exists(sjis), c.exists) << c.name;
    }
    EXPECT_EQ(files.resolve(*platform::utf8ToCp932("DATA\\SUB\\PIC.BMP")), fs::path("Data/Sub/Pic.BMP"));
}

TEST_F(GameFiles, AnExactSpellingWinsOverOtherCases) {
    std::ofstream(dir_ / "Data" / "same.txt") << "1";
    std::ofstream(dir_ / "Data" / "SAME.txt") << "2";
    const std::string absolute = platform::utf8ToCp932(dir_.string()).value();
    // Each name resolved with nothing listed yet, and again with its folders
    // listed by an earlier lookup.
    const struct {
        std::string name;
        fs::path expected;
    } cases[] = {
        {"data\\same.txt", "Data/same.txt"},
        {"DATA/SAME.txt", "Data/SAME.txt"},
        {absolute + "/Data/same.txt", dir_ / "Data" / "same.txt"},
        {absolute + "/data/SAME.txt", dir_ / "Data" / "SAME.txt"},
    };
    platform::GameFiles files;
    for (const auto& c : cases) {
        files.invalidate();
        EXPECT_EQ(files.resolve(c.name), c.expected) << c.name << ", nothing listed";
        EXPECT_TRUE(files.exists("data/Same.TXT"));  // lists Data
        EXPECT_EQ(files.resolve(c.name), c.expected) << c.name << ", listed";
    }
}

TEST(Encoding, AsciiIsTheSameInBothEncodings) {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(platform::cp932ToUtf8(ascii), ascii);
    EXPECT_EQ(platform::utf8ToCp932(ascii), ascii);
    EXPECT_EQ(platform::sj(ascii), ascii);
    EXPECT_EQ(platform::convertUtf8ToCp932(ascii).text, ascii);
    EXPECT_FALSE(platform::convertUtf8ToCp932(ascii).failedAt);
    // One byte past ASCII and the converter decides again.
    EXPECT_EQ(platform::cp932ToUtf8("a\\\x82\xA0~"), "a\\\xE3\x81\x82~");
    EXPECT_EQ(platform::utf8ToCp932("a\\\xE3\x81\x82~"), "a\\\x82\xA0~");
}

TEST_F(GameFiles, TrailByteThatLooksLikeBackslashIsNoSeparator) {
    // "表" is 0x95 0x5C in cp932: its second byte is `\`.
    std::ofstream(dir_ / "表.txt") << "z";
    platform::GameFiles files;
    EXPECT_TRUE(files.exists(*platform::utf8ToCp932("表.TXT")));
}

TEST_F(GameFiles, NewFilesAreSeenAfterTheEngineWritesThem) {
    platform::GameFiles files;
    EXPECT_FALSE(files.exists("new.dat"));
    ASSERT_TRUE(files.write("NEW.DAT", "abc", 3));
    EXPECT_TRUE(files.exists("new.dat"));
    auto bytes = files.read("New.Dat", 100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
    EXPECT_FALSE(files.read("new.dat", 2)) << "larger than the limit";
    EXPECT_TRUE(files.remove("new.dat"));
    EXPECT_FALSE(files.exists("new.dat"));
}

// Each object keeps its own listings: it is blind to a file made behind its
// back in another letter case until invalidate(), while an object that has
// not listed the folder yet sees it at once. Its own writes drop its own
// listings only.
TEST_F(GameFiles, ListingsBelongToTheObjectThatMadeThem) {
    static_assert(!std::is_copy_constructible_v<platform::GameFiles> &&
                  std::is_nothrow_move_constructible_v<platform::GameFiles>);
    platform::GameFiles early;
    EXPECT_FALSE(early.exists("data/late.txt"));  // lists the folders on the way
    std::ofstream(dir_ / "Data" / "Late.TXT") << "z";
    EXPECT_FALSE(early.exists("data/late.txt")) << "listed before the file was made";
    platform::GameFiles fresh;
    EXPECT_TRUE(fresh.exists("data/late.txt"));
    early.invalidate();
    EXPECT_TRUE(early.exists("data/late.txt"));

    ASSERT_TRUE(early.write("DATA/Mine.dat", "ab", 2));
    EXPECT_TRUE(early.exists("data/MINE.DAT"));
    EXPECT_FALSE(fresh.exists("data/MINE.DAT")) << "its listing of Data predates the write";
}

TEST(Encoding, RoundTripsAndRefusesWhatCp932Lacks) {
    EXPECT_EQ(platform::cp932ToUtf8(*platform::utf8ToCp932("構文エラー")), "構文エラー");
    EXPECT_FALSE(platform::utf8ToCp932("emoji \xF0\x9F\x98\x80"));
    EXPECT_EQ(platform::cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD") << "a lone lead byte at the end";
}

}  // namespace
