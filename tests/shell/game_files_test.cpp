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
