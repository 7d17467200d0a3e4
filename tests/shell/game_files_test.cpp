// The game's view of the file system: names in cp932, any letter case, `\`.
#include <gtest/gtest.h>

#include <fstream>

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
    for (const auto& c : cases) {
        std::string sjis = *platform::utf8ToCp932(c.name);
        EXPECT_EQ(platform::gameFileExists(sjis), c.exists) << c.name;
    }
    EXPECT_EQ(platform::resolveGamePath(*platform::utf8ToCp932("DATA\\SUB\\PIC.BMP")), fs::path("Data/Sub/Pic.BMP"));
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
    for (const auto& c : cases) {
        platform::invalidateFolderListings();
        EXPECT_EQ(platform::resolveGamePath(c.name), c.expected) << c.name << ", nothing listed";
        EXPECT_TRUE(platform::gameFileExists("data/Same.TXT"));  // lists Data
        EXPECT_EQ(platform::resolveGamePath(c.name), c.expected) << c.name << ", listed";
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
    platform::invalidateFolderListings();
    EXPECT_TRUE(platform::gameFileExists(*platform::utf8ToCp932("表.TXT")));
}

TEST_F(GameFiles, NewFilesAreSeenAfterTheEngineWritesThem) {
    EXPECT_FALSE(platform::gameFileExists("new.dat"));
    ASSERT_TRUE(platform::writeGameFile("NEW.DAT", "abc", 3));
    EXPECT_TRUE(platform::gameFileExists("new.dat"));
    auto bytes = platform::readGameFile("New.Dat", 100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
    EXPECT_FALSE(platform::readGameFile("new.dat", 2)) << "larger than the limit";
    EXPECT_TRUE(platform::removeGameFile("new.dat"));
    EXPECT_FALSE(platform::gameFileExists("new.dat"));
}

TEST(Encoding, RoundTripsAndRefusesWhatCp932Lacks) {
    EXPECT_EQ(platform::cp932ToUtf8(*platform::utf8ToCp932("構文エラー")), "構文エラー");
    EXPECT_FALSE(platform::utf8ToCp932("emoji \xF0\x9F\x98\x80"));
    EXPECT_EQ(platform::cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD") << "a lone lead byte at the end";
}

}  // namespace
