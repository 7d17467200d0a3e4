// SPDX-License-Identifier: MIT
// The archive table read and written, members found by their folded names
// and extracted into the temporary folder, the archive set's paths.
#include "archive/archive.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "archive/byte_stream.h"
#include "archive/codecs.h"
#include "archive/plugins.h"
#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::archive {
namespace {

// Reads, writes and searches the big-endian archive table, and extracts a found member into the
// temporary folder. walkTable is the one parser here: readArchiveTable collects entries through
// it, while findArchiveEntry stops it at the first matching name. loadResource asks
// findArchiveEntry for an absolute offset, then copies or decodes the bytes there according to the
// entry's kind. When the archives are switched off or give -1, it turns to the plug-in
// registrations instead. Failures end in fail, which does not return.
void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Complete means that the counted entries were all read and none was accepted by the callback;
// Stopped means that the callback took one, and the rest of the table stays unread.
enum class TableWalk { Complete, Stopped, Damaged };

// Reads the header and the entries in order, handing each to `onEntry` until
// it returns true. Cut short anywhere, or a name beyond 255 bytes: damaged.
template <typename OnEntry>
TableWalk walkTable(StreamSource& src, std::uint32_t& dataStart, OnEntry&& onEntry) {
    std::uint8_t header[6];
    if (src.read(header, 6) != 6) return TableWalk::Damaged;
    const unsigned count = static_cast<unsigned>(header[0] << 8 | header[1]);
    dataStart = bigEndian32(header + 2);
    // One entry is reused for the whole walk, so a callback must copy what it wants to keep.
    ArchiveEntry entry;
    for (unsigned i = 0; i < count; ++i) {
        entry.name.clear();
        std::uint8_t c;
        for (;;) {
            if (!src.next(c)) return TableWalk::Damaged;
            if (c == 0) break;
            // Tested after the zero byte, so a name of exactly 255 bytes still passes; a 256th
            // non-zero byte makes the table damaged.
            if (entry.name.size() == kMaxMemberName) return TableWalk::Damaged;
            entry.name.push_back(static_cast<char>(c));
        }
        // One byte of kind and three 4-byte numbers: 1 + 3 * 4 = 13.
        std::uint8_t fields[13];
        if (src.read(fields, 13) != 13) return TableWalk::Damaged;
        entry.kind = fields[0];
        entry.offset = bigEndian32(fields + 1);
        entry.storedLength = bigEndian32(fields + 5);
        entry.expandedLength = bigEndian32(fields + 9);
        if (onEntry(entry)) return TableWalk::Stopped;
    }
    return TableWalk::Complete;
}

std::string cannotOpenMessage(std::string_view name) {
    std::string text(name);
    text += platform::sj("が開けませんでした。");
    return text;
}

// Copies up to `length` bytes; a member cut short by the end of its archive
// gives what is there.
bool copyBytes(std::istream& in, std::uint64_t length, std::ostream& out) {
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(length, kExtractChunkBytes)));
    while (length > 0) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(length, chunk.size())));
        const auto got = in.gcount();
        // The end of the stream only ends the loop; the result stays true, and false is kept for
        // output errors.
        if (got <= 0) break;
        if (!out.write(chunk.data(), got)) return false;
        length -= static_cast<std::uint64_t>(got);
    }
    // Flushing here brings errors held back by the stream's buffer into the result.
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string normaliseMemberName(std::string_view cp932Name) {
    std::string out(cp932Name);
    for (char& c : out) {
        if (c == '/') c = '\\';
        else c = platform::foldAscii(c);
    }
    return out;
}

// Skips the byte after a lead byte, so a trail byte equal to `\` does not split the name. For
// `bg\a.bmp` the separator is at 2, start becomes 3 and the result is `a.bmp`; a name ending in a
// separator gives an empty view. The result points into `name`, which must outlive it.
std::string_view memberBaseName(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (platform::isLeadByte(c)) {
            ++i;
        } else if (c == '\\' || c == '/') {
            start = i + 1;
        }
    }
    return name.substr(std::min(start, name.size()));
}

std::optional<ArchiveTable> readArchiveTable(std::istream& in) {
    // The table's length is not known beforehand, so only the end of the stream bounds the
    // reading.
    StreamSource src(in, UINT64_MAX);
    ArchiveTable table;
    const TableWalk walk = walkTable(src, table.dataStart, [&](const ArchiveEntry& e) {
        table.entries.push_back(e);
        return false;
    });
    if (walk != TableWalk::Complete) return std::nullopt;
    return table;
}

std::uint64_t archiveDataStart(const std::vector<ArchiveEntry>& entries) {
    // The fixed header takes 2 + 4 bytes; each entry adds its name, a zero byte and 13 bytes of
    // fields. One entry named `a.bmp` gives 6 + 5 + 14 = 25.
    std::uint64_t d = 6;
    for (const ArchiveEntry& e : entries) d += e.name.size() + 14;
    return d;
}

// The count field has 16 bits, so at most kMaxMembers entries may be passed. Names are written as
// they stand and must already be normalised, because findArchiveEntry folds only the name it looks
// for.
std::vector<std::uint8_t> encodeArchiveTable(const std::vector<ArchiveEntry>& entries) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(archiveDataStart(entries)));
    out.push_back(static_cast<std::uint8_t>(entries.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    putBigEndian32(out, static_cast<std::uint32_t>(archiveDataStart(entries)));
    for (const ArchiveEntry& e : entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        out.push_back(e.kind);
        putBigEndian32(out, e.offset);
        putBigEndian32(out, e.storedLength);
        putBigEndian32(out, e.expandedLength);
    }
    return out;
}

std::string archivePathFor(const ArchiveSet& set, int index) {
    std::string name = index == 0 ? "arc.vka" : "arc" + std::to_string(index) + ".vka";
    if (set.folder.empty()) return name;
    return set.folder + "\\" + name;
}

std::int64_t findArchiveEntry(const ArchiveSet& set, platform::GameFiles& files, std::string_view cp932Name,
                              ArchiveEntry& found, std::string& archivePath) {
    const std::string wanted = normaliseMemberName(cp932Name);
    for (int index = 0; index < kArchiveCount; ++index) {
        const std::string path = archivePathFor(set, index);
        // With an error code, is_regular_file reports a failed status query as false instead of
        // throwing.
        std::error_code ec;
        const std::filesystem::path host = files.resolve(path);
        // The set ends at the first archive missing.
        if (!std::filesystem::is_regular_file(host, ec)) return -1;
        std::ifstream in(host, std::ios::binary);
        if (!in) return -1;
        StreamSource src(in, UINT64_MAX);
        std::uint32_t dataStart = 0;
        const TableWalk walk = walkTable(src, dataStart, [&](const ArchiveEntry& e) {
            if (e.name != wanted) return false;
            found = e;
            return true;
        });
        // Damage ends the whole search: later archives are not tried, and the caller sees the same
        // -1 as for a member not found.
        if (walk == TableWalk::Damaged) return -1;
        if (walk == TableWalk::Stopped) {
            // Added in 64 bits, since two 32-bit numbers can sum to more than 32 bits hold. A data
            // start of 100 and an offset of 50 give 150.
            const std::int64_t absolute = static_cast<std::int64_t>(dataStart) + found.offset;
            found.offset = static_cast<std::uint32_t>(absolute);
            archivePath = path;
            return absolute;
        }
    }
    return -1;
}

bool loadResource(const ArchiveSet& set, platform::GameFiles& files, std::string& name) {
    // Works on a copy, so that `name` is still untouched when nothing delivers the member.
    std::string member = name;
    std::replace(member.begin(), member.end(), '/', '\\');

    ArchiveEntry entry;
    std::string archivePath;
    std::int64_t offset = -1;
    if (set.enabled) offset = findArchiveEntry(set, files, member, entry, archivePath);
    if (offset < 0) return loadFromArchivePlugins(set, files, member, set.temporaryFolder, name);

    // An SPB member exists only as a picture: there is no file to extract.
    if (entry.kind == kindSpb || set.temporaryFolder.empty()) fail(set, platform::sj("エラー"), cannotOpenMessage(member));
    // Folders inside the member name are dropped: `bg\a.bmp` lands as `a.bmp`, replacing an
    // earlier extraction of that base name.
    const std::string tempPath = set.temporaryFolder + "/" + std::string(memberBaseName(member));
    std::ifstream in(files.resolve(archivePath), std::ios::binary);
    std::ofstream out(files.resolve(tempPath), std::ios::binary | std::ios::trunc);
    // The output stream has just created or emptied a file without going through `files`, so this
    // must follow the opening.
    files.invalidate();
    if (!in || !out) fail(set, platform::sj("エラー"), cannotOpenMessage(member));
    in.seekg(offset);

    bool written = true;
    if (entry.kind == kindLzss) {
        written = decodeLzssToFile(in, entry.storedLength, out, entry.expandedLength);
    } else if (entry.kind == kindStored) {
        // A stored member is copied by its expanded length; storedLength plays no part for this
        // kind.
        written = copyBytes(in, entry.expandedLength, out);
    }
    // Any other kind leaves the file empty.
    if (!written) fail(set, platform::sj("エラー"), cannotOpenMessage(member));
    // Set only after the output is written and flushed, so a failure leaves the caller's name as
    // it was.
    name = tempPath;
    return true;
}

void setArchiveFolder(ArchiveSet& set, std::string_view cp932Folder) {
    std::string folder(cp932Folder);
    // A `\` that is the trail byte of a two-byte character is part of the
    // name, not a separator.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/') &&
        memberBaseName(folder).empty())
        folder.pop_back();
    set.folder = std::move(folder);
}

void setTemporaryFolder(ArchiveSet& set, const std::filesystem::path& folder) {
    const std::string host = folder.string();
    // Falls back to the host string when the conversion gives no value. The loop after it strips
    // trailing slashes but keeps the last character, so the root `/` survives.
    std::string cp932 = platform::utf8ToCp932(host).value_or(host);
    while (cp932.size() > 1 && cp932.back() == '/') cp932.pop_back();
    set.temporaryFolder = std::move(cp932);
}

void fail(const ArchiveSet& set, std::string_view titleCp932, std::string_view textCp932) {
    if (set.errorHandler) set.errorHandler(titleCp932, textCp932);
    // Reached without a handler, and also when a handler returns; callers such as loadResource go
    // on without a check and rely on control never coming back.
    throw ArchiveError(std::string(titleCp932), std::string(textCp932));
}

}  // namespace velk::archive
