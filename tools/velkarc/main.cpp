// SPDX-License-Identifier: MIT
// velkarc: packs every file under a folder into one archive, bitmaps with a
// palette as LZSS, other bitmaps as SPB, everything else stored.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive.h"
#include "archive/codecs.h"
#include "picture/surface.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using velk::archive::ArchiveEntry;

namespace {

// Lists a folder tree, gives each listed file its archive name, and writes the data followed by
// the table that describes it. Control runs from run through collect, nameMembers and pack in that
// order, since each works on the result of the one before. Inside pack the entry list is filled in
// two steps: the names first, because they go into working out where the data starts, then kind,
// offset and lengths as each member is written. Failures in these steps travel as PackFailure to
// one handler in run, and the output takes its final name only after pack has returned.
constexpr const char* kUsage =
    "usage: velkarc FOLDER [ARCHIVE]\n"
    "       velkarc --help | --version\n"
    "Packs every file under FOLDER, subfolders included, into ARCHIVE\n"
    "(default: FOLDER/arc.vka). Bitmaps with a palette are stored as LZSS,\n"
    "other bitmaps as SPB, all other files unchanged.\n";

// The largest value a 32-bit length field holds. The constant itself is 64 bits wide so that
// adding 1 to it in pack gives 0x100000000 instead of wrapping to 0.
constexpr std::uint64_t kMaxMemberBytes = 0xFFFFFFFFu;

struct Member {
    fs::path file;       // on disk
    std::string name;    // cp932, normalised
};

// A failure that ends the run: the message (UTF-8) is printed, the partial
// archive removed, and the exit code is 1.
struct PackFailure {
    // Printed with fputs, which adds no line end, so the text must bring its own newline.
    std::string message;
};

std::string utf8(const std::string& cp932) { return velk::platform::cp932ToUtf8(cp932); }

std::string displayPath(const fs::path& p) { return p.string(); }

// Collects the files below `folder` in name order, announcing each subfolder.
void collect(const fs::path& base, const fs::path& relative, std::vector<fs::path>& out) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The entries are copied out first because a directory iterator promises no order. An error
    // part way ends the loop and is thrown below, so a half-read folder is not packed as if it
    // were complete.
    for (fs::directory_iterator it(base / relative, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) throw PackFailure{"フォルダ" + displayPath(base / relative) + "を読めませんでした。\n"};
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    for (const fs::directory_entry& e : entries) {
        const fs::path rel = relative / e.path().filename();
        // is_directory follows links, hence the second test: a link to a folder is not entered,
        // which also keeps a link to a parent folder from recursing without end. Such a link fails
        // the regular-file test as well and is left out.
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            const std::string shown = displayPath(base / rel) + "/";
            std::printf("サブディレクトリ%sを発見しました。\n", shown.c_str());
            // The base stays the same while the relative part grows, so paths from every depth are
            // relative to the chosen folder.
            collect(base, rel, out);
            std::printf("サブディレクトリ%s終了\n", shown.c_str());
        } else if (e.is_regular_file(ec)) {
            // A link is packed as the file it names only while that file
            // lies in the folder: an archive must not carry away another of
            // the author's files.
            if (e.is_symlink(ec) && !velk::platform::leadsInside(base / rel, {fs::canonical(base, ec)})) {
                std::printf("%sはフォルダの外を指すリンクなので、アーカイブに入れません。\n", displayPath(base / rel).c_str());
                continue;
            }
            out.push_back(rel);
        }
    }
}

// The archive names of the listed files: cp932, normalised, unique, in byte
// order. Any name that cannot go into the archive ends the run before
// anything is written.
std::vector<Member> nameMembers(const fs::path& base, const std::vector<fs::path>& files) {
    std::vector<Member> members;
    for (const fs::path& rel : files) {
        std::string joined;
        // Walking the path part by part replaces the system's separator with a backslash:
        // sub/a.txt becomes sub\a.txt before conversion and normalising.
        for (const fs::path& part : rel) {
            if (!joined.empty()) joined += '\\';
            joined += part.string();
        }
        const std::optional<std::string> cp932 = velk::platform::utf8ToCp932(joined);
        if (!cp932)
            throw PackFailure{"ファイル名" + rel.string() + "はShift-JIS(cp932)で表せないため、アーカイブに入れられません。\n"};
        std::string name = velk::archive::normaliseMemberName(*cp932);
        // The limit counts bytes of the normalised cp932 name, folders and backslashes included,
        // so a two-byte character counts twice.
        if (name.size() > velk::archive::kMaxMemberName)
            throw PackFailure{"ファイル名" + rel.string() + "が長すぎます(255バイトまで)。\n"};
        members.push_back({base / rel, std::move(name)});
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    // Sorting has put equal names next to each other, so comparing neighbours finds every
    // duplicate. The loop starts at 1, which also makes an empty list pass.
    for (std::size_t i = 1; i < members.size(); ++i)
        if (members[i].name == members[i - 1].name)
            throw PackFailure{"ファイル" + members[i - 1].file.string() + "と" + members[i].file.string() +
                              "は大文字と小文字の違いしかないため、同じ名前になります。\n"};
    if (members.size() > velk::archive::kMaxMembers)
        throw PackFailure{"ファイルが多すぎます(65535個まで)。\n"};
    return members;
}

// Expects exactly `size` bytes. A file that has become shorter since it was measured fails the
// read and ends the run; an empty file gives an empty vector.
std::vector<std::uint8_t> readWhole(const fs::path& file, std::uint64_t size) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        throw PackFailure{"ファイル" + file.string() + "を読めませんでした。\n"};
    return bytes;
}

void writeOrFail(std::ofstream& out, const void* data, std::size_t size) {
    if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)))
        throw PackFailure{"Output error\n"};
}

// The result is cut off, not rounded: 1 of 3 gives 33. It exceeds 100 when compression made the
// data larger, as 150 of 120 gives 125.
std::uint32_t percentOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 100;  // nothing to shrink: shown as kept whole
    return static_cast<std::uint32_t>(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}

// Copies a file unchanged, with the remaining share printed per chunk.
std::uint64_t copyStored(const fs::path& file, std::uint64_t size, std::ofstream& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackFailure{"ファイル" + file.string() + "を読めませんでした。\n"};
    // At most 1 MiB is held at a time. A file of 2.5 MiB is read as 1, 1 and 0.5 MiB and shows
    // 100, 60 and 20 percent remaining; an empty file gets an empty buffer and skips the loop.
    std::vector<char> chunk(std::min<std::uint64_t>(size, 1u << 20));
    std::uint64_t left = size;
    const bool progress = velk::platform::stdoutIsTerminal();
    while (left > 0) {
        if (progress) std::printf("\r残り%3u%%", percentOf(left, size));
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
        if (!in.read(chunk.data(), want)) throw PackFailure{"ファイル" + file.string() + "を読めませんでした。\n"};
        writeOrFail(out, chunk.data(), static_cast<std::size_t>(want));
        left -= static_cast<std::uint64_t>(want);
    }
    if (progress) std::printf("\r");
    return size;
}

// The data of one member, compressed when it is a bitmap; `kind` is set.
std::optional<std::vector<std::uint8_t>> compressBitmap(const fs::path& file, std::uint64_t size, std::uint8_t& kind) {
    // An empty result tells pack to store the file unchanged. `kind` is set only on the two
    // compressing paths, so pack sets it itself in the other case.
    std::vector<std::uint8_t> bytes = readWhole(file, size);
    // The bit count is the little-endian 16-bit value at offset 28 of a bitmap file: bytes 18 00
    // in hex give 24. The size test covers the 14-byte file header and the 40-byte info header; a
    // shorter file gets 0 and goes on to the loader, which decides.
    const int bitCount = bytes.size() >= 54 ? bytes[28] | bytes[29] << 8 : 0;
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
        std::printf("Type:256色BMP（変形LZSS形式）\n");
        kind = velk::archive::kindLzss;
        // The progress line is written over by the next one, on a terminal.
        const bool progress = velk::platform::stdoutIsTerminal();
        // The whole file is encoded, headers and palette included, so nothing has to be parsed
        // here. The division by the total relies on the input being non-empty, which the 54-byte
        // test above ensures.
        return velk::archive::encodeLzss(bytes, [progress](std::uint64_t done, std::uint64_t total) {
            if (progress)
                std::printf("元データ：%10llu(%llu%%)\r", static_cast<unsigned long long>(done),
                            static_cast<unsigned long long>(done * 100 / total));
        });
    }
    velk::picture::DibBitmap bitmap;
    // A bitmap whose pixels are themselves compressed is turned down here and ends up stored as it
    // is.
    if (!bitmap.loadMemory(bytes) || bitmap.infoHeader.compression != 0) return std::nullopt;
    velk::picture::Surface picture;
    picture.adopt(std::move(bitmap));  // 16 and 32 bits become 24
    std::vector<std::uint8_t> spb = velk::archive::encodeSpb(picture.view());
    if (spb.empty()) return std::nullopt;
    std::printf("Type:24bit-BMP（SPB形式）\n");
    kind = velk::archive::kindSpb;
    return spb;
}

// Looks for lower-case letters only and is meant for normalised names, not for names as they are
// on disk. No dot is required; the contents decide later how the file is packed.
bool endsWithBmp(const std::string& name) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "bmp") == 0;
}

void pack(std::vector<Member>& members, const fs::path& target) {
    std::vector<ArchiveEntry> entries(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) entries[i].name = members[i].name;
    // Only the names are filled in at this point, so the start of the data must not depend on
    // kinds, offsets or lengths.
    const std::uint64_t dataStart = velk::archive::archiveDataStart(entries);

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw PackFailure{"アーカイブ" + target.string() + "を作れませんでした。\n"};
    // The table goes in last, when every length is known.
    const std::vector<std::uint8_t> placeholder(static_cast<std::size_t>(dataStart), 0);
    writeOrFail(out, placeholder.data(), placeholder.size());

    // Offsets count from the start of the data, not of the file, so the first member has offset 0.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        ArchiveEntry& e = entries[i];
        std::error_code ec;
        const std::uint64_t size = fs::file_size(m.file, ec);
        if (ec) throw PackFailure{"ファイル" + m.file.string() + "を読めませんでした。\n"};
        if (size > kMaxMemberBytes) throw PackFailure{"ファイル" + m.file.string() + "が大きすぎます(4GBまで)。\n"};
        std::printf("ファイル%s圧縮中(%zu/%zu)\n", utf8(m.name).c_str(), i + 1, members.size());

        std::uint64_t stored = 0;
        std::optional<std::vector<std::uint8_t>> packed;
        if (endsWithBmp(m.name)) {
            packed = compressBitmap(m.file, size, e.kind);
            if (!packed) std::printf("(ビットマップとして読めないため無圧縮で格納します)\n");
        }
        if (packed) {
            writeOrFail(out, packed->data(), packed->size());
            stored = packed->size();
        } else {
            std::printf("Type:その他（無圧縮）\n");
            e.kind = velk::archive::kindStored;
            stored = copyStored(m.file, size, out);
        }
        std::printf("元データ：%10llu bytes\n", static_cast<unsigned long long>(size));
        std::printf("圧縮後　：%10llu bytes (%u%%)\n", static_cast<unsigned long long>(stored), percentOf(stored, size));
        // Must come before the casts to 32 bits, which would silently drop the high bits. The data
        // may end exactly at 4 GiB: offset 0xFFFFFFFF with 1 byte stored passes, with 2 bytes it
        // fails.
        if (stored > kMaxMemberBytes || offset + stored > kMaxMemberBytes + 1)
            throw PackFailure{"アーカイブが大きすぎます(データは4GBまで)。\n"};
        e.offset = static_cast<std::uint32_t>(offset);
        e.storedLength = static_cast<std::uint32_t>(stored);
        e.expandedLength = static_cast<std::uint32_t>(size);
        offset += stored;
    }
    const std::vector<std::uint8_t> table = velk::archive::encodeArchiveTable(entries);
    out.seekp(0);
    writeOrFail(out, table.data(), table.size());
    // Closing flushes the buffer, so a full disk may show up only here. Left to the destructor,
    // that error would be lost and a damaged archive would be given its final name.
    out.close();
    if (!out) throw PackFailure{"Output error\n"};
}

// Resolves links and dots in the part of the path that exists, so it also works for an archive not
// yet made. run compares such paths to recognise an older archive among the listed files, so both
// sides must come through here.
fs::path absoluteOf(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p) : a;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto exitCode = velk::platform::checkToolArguments(args, 2, kUsage, "velkarc " VELKORA_VERSION)) return *exitCode;
    const bool interactive = velk::platform::stdinIsTerminal();
    if (args.empty()) {
        // Without a terminal nobody can answer the prompt, so a missing folder is a usage error
        // with exit code 2. Leaving the prompt empty counts as a cancel and returns 0.
        if (!interactive) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::optional<std::string> answer =
            velk::platform::promptLine("アーカイブにするフォルダの選択\n（この実行ファイルが含まれるフォルダは選ばないこと）: ");
        if (!answer || answer->empty()) return 0;  // nothing chosen
        args.push_back(*answer);
    }

    std::error_code ec;
    const fs::path folder = absoluteOf(args[0]);
    if (!fs::is_directory(folder, ec)) {
        if (fs::exists(folder, ec))
            std::printf("%sはフォルダではありません。\n", displayPath(folder).c_str());
        else
            std::printf("フォルダ%sが見つかりません。\n", displayPath(folder).c_str());
        std::printf("エラーです！終了します。\n");
        return 1;
    }
    std::printf("フォルダ%sの直下もしくはサブディレクトリのファイルをアーカイブにします。しばらくお待ちください。\n",
                displayPath(folder).c_str());

    fs::path target;
    if (args.size() == 2) {
        target = absoluteOf(args[1]);
    } else {
        std::string answer;
        // Without a terminal the answer stays empty and the default name in the folder is used. A
        // relative answer is resolved against the current folder, not the one being packed.
        if (interactive) answer = velk::platform::promptLine("保存VKAファイル名を入力してください [arc.vka]: ").value_or("");
        target = answer.empty() ? folder / "arc.vka" : absoluteOf(answer);
    }
    // Added only when there is no extension: game becomes game.vka, while data.bin stays as it is.
    if (target.extension().empty()) target += ".vka";
    // equivalent compares the folders themselves and not their spelling, so a link to the
    // program's folder is refused too.
    if (const auto self = velk::platform::programFolder(); self && fs::equivalent(folder, *self, ec)) {
        std::printf("この実行ファイル自身のあるフォルダはアーカイブ化できません。\n");
        return 1;
    }
    try {
        std::vector<fs::path> files;
        collect(folder, {}, files);
        // An older archive of the same name is never packed into the new
        // one (the file being written is made only after this listing).
        std::erase_if(files, [&](const fs::path& rel) { return absoluteOf(folder / rel) == target; });
        std::vector<Member> members = nameMembers(folder, files);
        std::printf("アーカイブ作成中です。\n");
        std::fflush(stdout);
        // Written under a short name of its own and renamed at the end: the
        // archive's name may be as long as the file system allows. Removed
        // on any failure.
        velk::platform::PendingFile partial(target);
        if (!partial.created()) throw PackFailure{"アーカイブ" + target.string() + "を作れませんでした。\n"};
        // pack closes its own stream before returning, so the data is complete on disk when commit
        // gives the file its name.
        pack(members, partial.path());
        if (!partial.commit()) throw PackFailure{"アーカイブ" + target.string() + "を書き込めませんでした。\n"};
    } catch (const PackFailure& f) {
        // Brings out the buffered progress text first, so that the error appears after it and not
        // in its midst.
        std::fflush(stdout);
        std::fputs(f.message.c_str(), stderr);
        std::fputs("アーカイブは作成されませんでした。\n", stderr);
        return 1;
    }
    std::printf("終了しました。\n");
    velk::platform::pauseForKey("続行するには Enter キーを押してください . . .");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
