// SPDX-License-Identifier: MIT
#pragma once
// Archive plug-in registrations (the scenario command arc) and the plain
// archive format read by the engine itself. Plug-in libraries of the
// original platform cannot be loaded here: a registration naming any
// library but the plain-archive one is kept (it counts towards the limit)
// but never delivers a member.
//
// Plain archive layout, big-endian: entry count (2), data start (4), then per
// entry the normalised cp932 name and a zero byte, the offset from the data
// start (4) and the length (4); members are stored unchanged.
#include "archive/archive.h"
#include <optional>
#include <string>
#include <string_view>

namespace velk::archive {

// The library name that stands for the plain archive format.
inline constexpr std::string_view kPlainArchiveLibrary = "velkunarc.dll";

// arc: adds a registration ("SPI設定が多すぎます。" when 50 are there). The
// result is a note (UTF-8) for the trace when the library cannot be used on
// this platform and the registration will be skipped.
std::optional<std::string> registerArchivePlugin(ArchiveSet& set, std::string_view cp932Text);

// Writes the member (cp932 name, any case, `/` or `\`) of the plain archive
// `cp932Archive` into `cp932Folder` under the base name of its normalised
// name. False when the archive is missing, damaged or without the member, or
// the file cannot be written.
bool readPlainArchive(platform::GameFiles& files, std::string_view cp932Archive, std::string_view cp932Member,
                      std::string_view cp932Folder);

// The plug-in step of loadResource: the registrations in order; on success
// `resultPath` receives the extracted file's cp932 path.
bool loadFromArchivePlugins(const ArchiveSet& set, platform::GameFiles& files, std::string_view cp932Member,
                            std::string_view cp932Folder, std::string& resultPath);

}  // namespace velk::archive
