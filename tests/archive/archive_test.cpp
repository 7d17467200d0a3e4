// SPDX-License-Identifier: MIT
#include "archive/archive.h"

#include <gtest/gtest.h>

#include "archive/codecs.h"
#include "tests/support/files.h"
#include "platform/encoding.h"

namespace velk::archive {
namespace {

using velk::testing::readFile;
using velk::testing::ScratchFolder;
using velk::testing::writeFile;

// Builds small archives in a scratch game folder and checks how members are found, and how they
// are extracted to a temporary folder. Tests describe an archive as a list of members, which is
// encoded to bytes and written as a file; lookups then go through the fixture's set and file
// listing. Writing through the fixture refreshes that listing, so a test can add or replace
// archives between two lookups. Extraction needs the set switched on first, while plain lookups do
// not.
struct Member {
    std::string name;  // cp932, written to the table as given
    std::uint8_t kind = kindStored;
    std::vector<std::uint8_t> data;
    std::uint32_t expanded = 0;  // 0: the data's size
};

// Offsets count from the start of the data, not of the file, so the first member is at 0 and each
// next one follows where the last ended. The data must be appended in the order of the entries for
// this to hold.
std::vector<std::uint8_t> archiveBytes(const std::vector<Member>& members) {
    std::vector<ArchiveEntry> entries;
    std::uint32_t offset = 0;
    for (const Member& m : members) {
        const auto size = static_cast<std::uint32_t>(m.data.size());
        // A test can give an expanded size of its own, for packed data or to make the table
        // disagree with the data; 0 takes the stored size.
        entries.push_back({m.name, m.kind, offset, size, m.expanded ? m.expanded : size});
        offset += size;
    }
    auto bytes = encodeArchiveTable(entries);
    for (const Member& m : members) bytes.insert(bytes.end(), m.data.begin(), m.data.end());
    return bytes;
}

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

class ArchiveLookup : public ::testing::Test {
protected:
    void SetUp() override {
        temp.create();
        setTemporaryFolder(set, temp.path());
    }
    // Written behind the lookup's back: its listings go.
    void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
        writeFile(folder.path() / file, bytes);
        files.invalidate();
    }
    void put(const std::string& file, const std::vector<Member>& members) { write(file, archiveBytes(members)); }
    // Clears the results of the lookup before, so that found and path can only come from this one.
    // Returns the member's position in its archive file, or -1.
    std::int64_t find(std::string_view name) {
        found = {};
        path.clear();
        return findArchiveEntry(set, files, name, found, path);
    }

    ScratchFolder folder;
    platform::TempFolder temp;
    platform::GameFiles files;
    ArchiveSet set;  // fresh for every test
    ArchiveEntry found;
    std::string path;
};

TEST_F(ArchiveLookup, TableLayout) {
    // An entry is the name, a zero byte, one byte of kind and three four-byte numbers, high byte
    // first: a.txt takes 5 + 1 + 1 + 12 = 19 bytes and b takes 15. With the 6-byte header the data
    // starts at 40.
    const auto bytes = archiveBytes({{"a.txt", kindStored, text("hello")}, {"b", kindLzss, text("xy"), 300}});
    const std::vector<std::uint8_t> expected = {
        0, 2, 0, 0, 0, 6 + 19 + 15,                                          // count, data start
        'a', '.', 't', 'x', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 5,   // offset 0, 5, 5
        'b', 0, 2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 1, 44,                      // offset 5, 2, 300
        'h', 'e', 'l', 'l', 'o', 'x', 'y'};
    EXPECT_EQ(bytes, expected);
}

TEST_F(ArchiveLookup, NamesAreNormalisedByteByByte) {
    // ア is 0x83 0x41: its trail byte is lowered like any other A-Z byte.
    const std::string katakana = "\x83\x41.wav";
    put("arc.vka", {{"bgm\\title.mid", kindStored, text("midi")}, {"\x83\x61.wav", kindStored, text("lowered")},
                    {"\x83\x41.ogg", kindStored, text("as written")}});
    // The position counts from the start of the file: 6 bytes of header, then per entry the name
    // and 14 bytes more, 73 in all. The first member's data lies right there.
    EXPECT_EQ(find("Bgm/Title.MID"), 6 + (13 + 14) + (6 + 14) + (6 + 14));
    EXPECT_EQ(found.name, "bgm\\title.mid");
    EXPECT_EQ(found.storedLength, 4u);
    EXPECT_EQ(path, "arc.vka");
    // The name asked for is lowered to 0x83 0x61 before comparing, which is how the second member
    // is stored.
    EXPECT_GE(find(katakana), 0);
    EXPECT_EQ(find("\x83\x41.ogg"), -1);  // stored without lowering: never matches
    EXPECT_EQ(normaliseMemberName("A/B\\\x83\x5A"), "a\\b\\\x83\x7A");
}

TEST_F(ArchiveLookup, TheSetStopsAtTheFirstMissingArchive) {
    put("arc.vka", {{"both.txt", kindStored, text("first")}});
    put("arc2.vka", {{"only2.txt", kindStored, text("second")}, {"both.txt", kindStored, text("third")}});
    // arc1.vka does not exist yet, so arc2.vka is never looked into although it holds the member.
    EXPECT_EQ(find("only2.txt"), -1);
    put("arc1.vka", {});  // an empty archive is passed over
    EXPECT_GT(find("only2.txt"), 0);
    EXPECT_EQ(path, "arc2.vka");
    // Both arc.vka and arc2.vka hold this name; the earlier archive wins.
    find("both.txt");
    EXPECT_EQ(path, "arc.vka");
}

TEST_F(ArchiveLookup, ArchiveFolder) {
    write(std::filesystem::path("data") / "arc.vka", archiveBytes({{"x.txt", kindStored, text("x")}}));
    EXPECT_EQ(find("x.txt"), -1);
    // The closing backslash is taken off the stored folder, and the path reported below has a
    // single one before the file name.
    setArchiveFolder(set, "data\\");
    EXPECT_EQ(set.folder, "data");
    EXPECT_GT(find("x.txt"), 0);
    EXPECT_EQ(path, "data\\arc.vka");
    set.folder.clear();
    // Without a folder the search is back in the game's own folder, which has no arc.vka here.
    EXPECT_EQ(find("x.txt"), -1);
    // A folder name ending in a two-byte character whose trail byte is `\`
    // keeps it.
    setArchiveFolder(set, "\x95\x5C");
    EXPECT_EQ(set.folder, "\x95\x5C");
}

// Each case puts a damaged arc.vka before a sound arc1.vka that holds c.txt. Finding nothing shows
// that the damage ends the whole search, unlike a valid table with no entries, which is passed
// over.
TEST_F(ArchiveLookup, DamagedTablesEndTheSearch) {
    auto good = archiveBytes({{"a.txt", kindStored, text("a")}, {"b.txt", kindStored, text("b")}});
    put("arc1.vka", {{"c.txt", kindStored, text("c")}});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // One entry with a 300-byte name, its zero byte and 13 bytes for kind and numbers: the entry
    // is complete, so that only the name's length can be at fault.
    std::vector<std::uint8_t> longName = {0, 1, 0, 0, 0, 0};
    longName.insert(longName.end(), 300, 'n');
    longName.push_back(0);
    longName.insert(longName.end(), 13, 0);
    // The cuts follow from the layout: 9 bytes are the header and three letters of a.txt, while 22
    // are the header, the name with its zero byte, the kind and 9 of the 12 bytes of numbers.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"header cut", {0, 2, 0}},
        {"entry cut in the name", std::vector<std::uint8_t>(good.begin(), good.begin() + 9)},
        {"entry cut in the numbers", std::vector<std::uint8_t>(good.begin(), good.begin() + 22)},
        {"name beyond 255 bytes", longName},
        {"count beyond the entries", [&] { auto b = good; b[1] = 200; return b; }()},
    };
    for (const Case& c : cases) {
        write("arc.vka", c.bytes);
        EXPECT_EQ(find("c.txt"), -1) << c.what;  // arc1.vka is not reached
    }
}

TEST_F(ArchiveLookup, LoadResourceExtractsIntoTheTemporaryFolder) {
    const auto bmp = velk::testing::makeBmp(21, 7, 8, 2);
    const auto lzss = encodeLzss(bmp);
    put("arc.vka", {{"voice\\a01.wav", kindStored, text("RIFF....WAVE")},
                    {"pal.bmp", kindLzss, lzss, static_cast<std::uint32_t>(bmp.size())},
                    {"odd.dat", 7, text("whatever")},
                    {"bgm\\\x95\x5C.mid", kindStored, text("MThd")}});

    std::string name = "voice/a01.wav";
    EXPECT_FALSE(loadResource(set, files, name));  // the archives are not switched on yet
    EXPECT_EQ(name, "voice/a01.wav");
    set.enabled = true;
    ASSERT_TRUE(loadResource(set, files, name));
    // On success the name is replaced by the extracted file's path, in cp932 and joined with a
    // slash; only the base name is kept, without the voice folder.
    EXPECT_EQ(name, platform::utf8ToCp932(temp.path().string()).value() + "/a01.wav");
    EXPECT_EQ(readFile(files.resolve(name)), text("RIFF....WAVE"));

    name = "PAL.bmp";
    ASSERT_TRUE(loadResource(set, files, name));
    EXPECT_EQ(readFile(temp.path() / "PAL.bmp"), bmp);  // the base name keeps its case

    name = "odd.dat";
    ASSERT_TRUE(loadResource(set, files, name));  // unknown kind: an empty file
    EXPECT_TRUE(readFile(temp.path() / "odd.dat").empty());

    // 表 is 0x95 0x5C: its trail byte is no separator.
    name = "bgm/\x95\x5C.mid";
    ASSERT_TRUE(loadResource(set, files, name));
    // The file on disk carries the UTF-8 form of the name, while the lookup and the table use
    // cp932.
    EXPECT_EQ(readFile(temp.path() / platform::cp932ToUtf8("\x95\x5C.mid")), text("MThd"));

    name = "absent.wav";
    EXPECT_FALSE(loadResource(set, files, name));
    // A failed lookup leaves the caller's name as it was.
    EXPECT_EQ(name, "absent.wav");
}

TEST_F(ArchiveLookup, MembersLargerThanTheWriteBufferComeOutWhole) {
    // Three buffers and a part, so that full and partial writes both happen.
    std::vector<std::uint8_t> data(3 * kExtractChunkBytes + 123);
    // The values repeat every 251 bytes, a prime, so buffers of a power-of-two size differ from
    // each other, and one lost or written twice would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    put("arc.vka", {{"stored.dat", kindStored, data},
                    {"packed.dat", kindLzss, encodeLzss(data), static_cast<std::uint32_t>(data.size())}});
    set.enabled = true;
    for (const std::string member : {"stored.dat", "packed.dat"}) {
        std::string name = member;
        ASSERT_TRUE(loadResource(set, files, name)) << member;
        EXPECT_EQ(readFile(temp.path() / member), data) << member;
    }
}

TEST_F(ArchiveLookup, LoadResourceFailures) {
    // cut.wav claims 1000 bytes expanded, but only three are stored and the archive ends after
    // them.
    put("arc.vka", {{"pic.bmp", kindSpb, text("spb")}, {"cut.wav", kindStored, text("abc"), 1000}});
    set.enabled = true;
    std::string name = "pic.bmp";
    // Caught by hand because the title and the text are checked too, not just the type.
    try {
        loadResource(set, files, name);
        FAIL() << "an SPB member cannot be extracted";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.title, platform::sj("エラー"));
        EXPECT_EQ(e.text, "pic.bmp" + platform::sj("が開けませんでした。"));
    }
    // A stored member running past the end of its archive gives what is there.
    name = "cut.wav";
    ASSERT_TRUE(loadResource(set, files, name));
    EXPECT_EQ(readFile(temp.path() / "cut.wav"), text("abc"));

    // The error handler is called with the message and never returns.
    std::string seen;
    // This handler does return, and ArchiveError is still thrown after it, so loadResource does
    // not carry on with the member.
    set.errorHandler = [&seen](std::string_view, std::string_view t) { seen = std::string(t); };
    name = "pic.bmp";
    EXPECT_THROW(loadResource(set, files, name), ArchiveError);
    EXPECT_EQ(seen, "pic.bmp" + platform::sj("が開けませんでした。"));
}

}  // namespace
}  // namespace velk::archive
