// SPDX-License-Identifier: MIT
// The plug-in registrations of arc, and the plain archive the engine reads
// itself: its table walked for the member's name, the member copied out.
#include "archive/plugins.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "archive/archive.h"
#include "archive/byte_stream.h"
#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::archive {
namespace {

// Keeps the arc registrations and extracts members from plain archives. registerArchivePlugin
// stores the folded texts in the ArchiveSet; loadFromArchivePlugins goes through them in that
// order and tries those that name the plain library. For each, readPlainArchive finds the member's
// place with findPlainMember and writes its bytes out unchanged. The first archive that delivers
// the member wins.
struct Registration {
    std::string_view archive;
    std::string_view library;
};

// Both parts are views into `text`, which must outlive them. Only the first bar divides: `a|b|c`
// gives `a` and `b|c`, and a text without a bar has an empty library.
Registration split(std::string_view text) {
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) return {text, {}};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

// A folder before the library name is ignored. The comparison is exact, so it relies on the
// folding done at registration.
bool isPlainArchiveLibrary(std::string_view library) { return memberBaseName(library) == kPlainArchiveLibrary; }

struct PlainMember {
    std::uint64_t offset = 0;  // absolute
    std::uint32_t length = 0;
};

// The member's place in a plain archive; nothing when the archive is
// missing, damaged or does not hold it.
std::optional<PlainMember> findPlainMember(std::istream& in, const std::string& wanted) {
    StreamSource src(in, UINT64_MAX);
    std::uint8_t header[6];
    if (src.read(header, 6) != 6) return std::nullopt;
    const unsigned count = static_cast<unsigned>(header[0] << 8 | header[1]);
    const std::uint32_t dataStart = bigEndian32(header + 2);
    std::string name;
    for (unsigned i = 0; i < count; ++i) {
        name.clear();
        std::uint8_t c;
        for (;;) {
            if (!src.next(c)) return std::nullopt;
            if (c == 0) break;
            if (name.size() == kMaxMemberName) return std::nullopt;
            name.push_back(static_cast<char>(c));
        }
        // Plain entries carry just an offset and a length, without the kind and expanded length of
        // an arc.vka entry.
        std::uint8_t fields[8];
        if (src.read(fields, 8) != 8) return std::nullopt;
        // One operand is widened first, so the sum cannot wrap at 32 bits. The first entry of that
        // name wins.
        if (name == wanted) return PlainMember{dataStart + static_cast<std::uint64_t>(bigEndian32(fields)), bigEndian32(fields + 4)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> registerArchivePlugin(ArchiveSet& set, std::string_view cp932Text) {
    if (set.pluginCount >= kMaxArchivePlugins) fail(set, platform::sj("エラー"), platform::sj("SPI設定が多すぎます。"));
    const std::string text = platform::foldAsciiBytes(cp932Text);
    // Stored even when the library is not the plain one; loadFromArchivePlugins skips such
    // entries, and the caller gets a message to report.
    set.pluginRegistrations[static_cast<std::size_t>(set.pluginCount++)] = text;
    const Registration r = split(text);
    if (isPlainArchiveLibrary(r.library)) return std::nullopt;
    return "archive plug-in " + platform::cp932ToUtf8(r.library) + " for " + platform::cp932ToUtf8(r.archive) +
           " cannot be loaded on this platform; the registration is skipped";
}

bool readPlainArchive(platform::GameFiles& files, std::string_view cp932Archive, std::string_view cp932Member,
                      std::string_view cp932Folder) {
    const std::string wanted = normaliseMemberName(cp932Member);
    std::error_code ec;
    const std::filesystem::path host = files.resolve(cp932Archive);
    if (!std::filesystem::is_regular_file(host, ec)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    const std::optional<PlainMember> member = findPlainMember(in, wanted);
    if (!member) return false;

    // A member cut short by the end of the archive gives what is there; the
    // length in the table is not trusted beyond the file's size.
    const std::uint64_t size = std::filesystem::file_size(host, ec);
    if (ec) return false;
    // In a file of 1000 bytes, a member at 900 with length 300 gives 100 bytes. The offset is
    // tested first because the unsigned subtraction would wrap for one beyond the end.
    const std::uint64_t length =
        member->offset >= size ? 0 : std::min<std::uint64_t>(member->length, size - member->offset);
    // Walking the table reads in large chunks and may have hit the end of the file; seekg does
    // nothing while the fail bit is set.
    in.clear();
    in.seekg(static_cast<std::streamoff>(member->offset));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    StreamSource src(in, length);
    data.resize(src.read(data.data(), data.size()));
    std::string target(cp932Folder);
    target += "/";
    // The folded name is used here, so loadFromArchivePlugins must build its result path from the
    // normalised name too.
    target += memberBaseName(wanted);
    return files.write(target, data.data(), data.size());
}

bool loadFromArchivePlugins(const ArchiveSet& set, platform::GameFiles& files, std::string_view cp932Member,
                            std::string_view cp932Folder, std::string& resultPath) {
    if (cp932Folder.empty()) return false;
    for (int i = 0; i < set.pluginCount; ++i) {
        const Registration r = split(set.pluginRegistrations[static_cast<std::size_t>(i)]);
        if (!isPlainArchiveLibrary(r.library)) continue;
        // A missing or damaged archive, or a failed write, only moves on to the next registration.
        if (!readPlainArchive(files, r.archive, cp932Member, cp932Folder)) continue;
        resultPath = std::string(cp932Folder) + "/" + std::string(memberBaseName(normaliseMemberName(cp932Member)));
        return true;
    }
    return false;
}

}  // namespace velk::archive
