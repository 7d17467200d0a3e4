// SPDX-License-Identifier: MIT
#pragma once
// The archive format (arc.vka ... arc9.vka), the lookup of members by name,
// their extraction into the temporary folder, and the settings behind the
// scenario commands vka and vkadir.
//
// Archive layout, all numbers big-endian: entry count (2 bytes), data start
// (4), then per entry the cp932 name and a zero byte, the kind (1), the offset
// from the data start (4), the stored length (4) and the expanded length (4);
// the member data follow from the data start without gaps.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velk::archive {

enum MemberKind : std::uint8_t { kindStored = 0, kindSpb = 1, kindLzss = 2 };

inline constexpr std::size_t kMaxMemberName = 255;
inline constexpr std::size_t kMaxMembers = 65535;
inline constexpr int kArchiveCount = 10;
inline constexpr int kMaxArchivePlugins = 50;

// Receives the title and text (cp932) of a failure and does not return: the
// engine installs its error box. Without one, failures throw ArchiveError.
using ErrorHandler = std::function<void(std::string_view titleCp932, std::string_view textCp932)>;

// The archive settings of a running game: the scenario's vka, vkadir and arc,
// and where extracted members go.
struct ArchiveSet {
    bool enabled = false;         // vka: loadResource looks in the archives
    std::string folder;           // vkadir; cp932, without a trailing separator
    std::string temporaryFolder;  // cp932; the engine's private folder for extracted members
    ErrorHandler errorHandler;
    // arc: "archive|library", lowered byte by byte when stored.
    std::array<std::string, kMaxArchivePlugins> pluginRegistrations;
    int pluginCount = 0;
};

struct ArchiveEntry {
    std::string name;  // cp932, normalised
    std::uint8_t kind = kindStored;
    std::uint32_t offset = 0;  // from the data start
    std::uint32_t storedLength = 0;
    std::uint32_t expandedLength = 0;
};

struct ArchiveTable {
    std::uint32_t dataStart = 0;
    std::vector<ArchiveEntry> entries;
};

// Every `/` becomes `\` and every byte A-Z is lowered, byte by byte: trail
// bytes of two-byte characters too, exactly as the packer stores names.
std::string normaliseMemberName(std::string_view cp932Name);

// The part after the last `\` or `/` that is not the trail byte of a
// two-byte character.
std::string_view memberBaseName(std::string_view cp932Name);

// The whole table of an archive stream; nothing when it is cut short or
// damaged (a name longer than 255 bytes).
std::optional<ArchiveTable> readArchiveTable(std::istream& in);

// The data start of an archive holding these names.
std::uint64_t archiveDataStart(const std::vector<ArchiveEntry>& entries);
// The header and the entry table of an archive, as the packer writes them.
std::vector<std::uint8_t> encodeArchiveTable(const std::vector<ArchiveEntry>& entries);

// The member's absolute offset in its archive, or -1 when no archive of the
// set holds it. The set is arc.vka, arc1.vka ... arc9.vka, searched in that
// order up to the first one missing. On success `found` holds the entry (its
// offset absolute) and `archivePath` the cp932 path of the archive.
std::int64_t findArchiveEntry(const ArchiveSet& set, platform::GameFiles& files, std::string_view cp932Name,
                              ArchiveEntry& found, std::string& archivePath);

// The cp932 path of archive `index` (0: arc.vka) in the archive folder.
std::string archivePathFor(const ArchiveSet& set, int index);

// Extracts a member into the temporary folder. On entry `name` holds a member
// name (cp932); when the archives (if switched on) or a plug-in registration
// deliver it, `name` becomes the cp932 path of the temporary file and the
// result is true; otherwise `name` is unchanged and the result is false.
// The caller owns the temporary file. Failures to open or extract go to the
// error handler.
bool loadResource(const ArchiveSet& set, platform::GameFiles& files, std::string& name);

// --- Settings ------------------------------------------------------------------

// vkadir: the folder of the archives; one trailing separator is dropped.
void setArchiveFolder(ArchiveSet& set, std::string_view cp932Folder);
// The engine's private folder for extracted members.
void setTemporaryFolder(ArchiveSet& set, const std::filesystem::path& folder);

// --- Errors --------------------------------------------------------------------

struct ArchiveError : std::runtime_error {
    ArchiveError(std::string titleCp932, std::string textCp932)
        : std::runtime_error(textCp932), title(std::move(titleCp932)), text(std::move(textCp932)) {}
    std::string title;
    std::string text;
};

[[noreturn]] void fail(const ArchiveSet& set, std::string_view titleCp932, std::string_view textCp932);

}  // namespace velk::archive
