// SPDX-License-Identifier: MIT
#include "archive/plugins.h"

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "tests/support/files.h"
#include "platform/encoding.h"

namespace velk::archive {
namespace {

using velk::testing::readFile;
using velk::testing::ScratchFolder;
using velk::testing::writeFile;

// Builds archives in the plain layout byte by byte and checks that the engine reads them itself
// when a registration names the velkunarc library. A test writes an archive into the scratch
// folder, registers it in the set and loads a member, which arrives as a file in the temporary
// folder while the caller's name changes to that path. The registration has to come before the
// load that relies on it. The last test skips the set and hands damaged bytes straight to the
// reader.
void putBE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length can be set apart from the data, which is how a test states a false size in the table.
struct PlainMember {
    std::string name;
    std::string data;
    std::uint32_t length = 0xFFFFFFFF;  // the data's size unless given
};

// The head is a two-byte count and the four-byte start of the data, 6 bytes; an entry is the name,
// a zero byte, the offset and the length, so 9 bytes besides the name. With a.txt and b.txt the
// data starts at 6 + 14 + 14 = 34. The count's high byte is fixed at 0, so at most 255 members
// fit.
std::vector<std::uint8_t> plainArchive(const std::vector<PlainMember>& members) {
    std::uint32_t dataStart = 6;
    for (const auto& m : members) dataStart += static_cast<std::uint32_t>(m.name.size()) + 9;
    std::vector<std::uint8_t> out = {0, static_cast<std::uint8_t>(members.size())};
    putBE(out, dataStart);
    std::uint32_t offset = 0;
    for (const auto& m : members) {
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.push_back(0);
        putBE(out, offset);
        putBE(out, m.length == 0xFFFFFFFF ? static_cast<std::uint32_t>(m.data.size()) : m.length);
        // Advances by the real size, not the stated length, so one false length leaves the later
        // offsets right. Offsets count from the start of the data.
        offset += static_cast<std::uint32_t>(m.data.size());
    }
    for (const auto& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

class ArchivePlugins : public ::testing::Test {
protected:
    void SetUp() override {
        temp.create();
        setTemporaryFolder(set, temp.path());
    }
    // Written behind the lookup's back: its listings go.
    void write(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        writeFile(folder.path() / file, bytes);
        files.invalidate();
    }
    ScratchFolder folder;
    platform::TempFolder temp;
    platform::GameFiles files;
    ArchiveSet set;  // fresh for every test
};

TEST_F(ArchivePlugins, PlainArchiveRegistrationIsReadByTheEngine) {
    write("data.pak", plainArchive({{"se\\ding.wav", "DING"}, {"bg\\sky.bmp", "BMSKY"}}));
    EXPECT_EQ(registerArchivePlugin(set, "Data.pak|C:\\PLUG\\VELKUNARC.DLL"), std::nullopt);
    EXPECT_EQ(set.pluginRegistrations[0], "data.pak|c:\\plug\\velkunarc.dll");

    // Not in the engine's own archives (none exist): the plug-in delivers it,
    // named after the lowered base name.
    std::string name = "SE/Ding.WAV";
    ASSERT_TRUE(loadResource(set, files, name));
    EXPECT_EQ(name, platform::utf8ToCp932(temp.path().string()).value() + "/ding.wav");
    EXPECT_EQ(readFile(temp.path() / "ding.wav"), (std::vector<std::uint8_t>{'D', 'I', 'N', 'G'}));

    // A miss must leave the caller's name as it was.
    name = "se/none.wav";
    EXPECT_FALSE(loadResource(set, files, name));
    EXPECT_EQ(name, "se/none.wav");
}

TEST_F(ArchivePlugins, OtherLibrariesAreNotedAndSkipped) {
    write("data.pak", plainArchive({{"a.txt", "A"}}));
    const auto note = registerArchivePlugin(set, "data.pak|axpak.spi");
    ASSERT_TRUE(note.has_value());
    EXPECT_NE(note->find("axpak.spi"), std::string::npos);
    std::string name = "a.txt";
    EXPECT_FALSE(loadResource(set, files, name));
    // The skipped entry for the same archive does not block this one, and the folder before the
    // library's name makes no difference.
    registerArchivePlugin(set, "data.pak|plug/velkunarc.dll");
    EXPECT_TRUE(loadResource(set, files, name));
}

TEST_F(ArchivePlugins, FiftyRegistrationsAtMost) {
    // x.pak is never written: registering does not need the archive, and repeated lines use up
    // places too.
    for (int i = 0; i < kMaxArchivePlugins; ++i) registerArchivePlugin(set, "x.pak|velkunarc.dll");
    try {
        registerArchivePlugin(set, "x.pak|velkunarc.dll");
        FAIL() << "the 51st registration must be refused";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.text, platform::sj("SPI設定が多すぎます。"));
        EXPECT_EQ(e.title, platform::sj("エラー"));
    }
    EXPECT_EQ(set.pluginCount, kMaxArchivePlugins);
}

TEST_F(ArchivePlugins, DamagedPlainArchives) {
    const auto good = plainArchive({{"a.txt", "AAAA"}, {"b.txt", "BB"}});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool delivers;
        std::string content;
    };
    // One member with its data at 256, then 400 name bytes without a closing zero.
    std::vector<std::uint8_t> longName = {0, 1, 0, 0, 1, 0};
    longName.insert(longName.end(), 400, 'b');
    // In the intact 40 bytes the entry of b.txt starts at byte 20, so the cut keeps only that of
    // a.txt. Its offset lies in bytes 26 to 29, and 0x70 in byte 28 turns 4 into 0x7004. A member
    // found in the table counts as delivered with whatever bytes are there, even none.
    const std::vector<Case> cases = {
        {"intact", good, true, "BB"},
        {"cut in the table", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), false, ""},
        {"name beyond 255 bytes", longName, false, ""},
        {"length beyond the file", plainArchive({{"b.txt", "BB", 0x7FFFFFFF}}), true, "BB"},
        {"offset beyond the file", [&] { auto b = good; b[28] = 0x70; return b; }(), true, ""},
    };
    for (const Case& c : cases) {
        // A file left by the case before could otherwise pass for this one's result.
        std::filesystem::remove(temp.path() / "b.txt");
        write("p.pak", c.bytes);
        EXPECT_EQ(readPlainArchive(files, "p.pak", "B.TXT", platform::utf8ToCp932(temp.path().string()).value()), c.delivers)
            << c.what;
        if (c.delivers) {
            const auto got = readFile(temp.path() / "b.txt");
            EXPECT_EQ(std::string(got.begin(), got.end()), c.content) << c.what;
        }
    }
    EXPECT_FALSE(readPlainArchive(files, "missing.pak", "b.txt", "."));
}

}  // namespace
}  // namespace velk::archive
