// SPDX-License-Identifier: MIT
// The plain archive format of the archive plug-in registration: the table,
// and the member extracted into the temporary folder, directly and through
// a registration.
#include <cstdint>
#include <span>
#include <string>

#include "archive/plugins.h"
#include "fuzz/fuzz_support.h"

namespace {

// The first name of the table as it is written (after the 6-byte header),
// so that the lookup can find a member at all.
std::string firstName(std::span<const std::uint8_t> bytes) {
    std::string name;
    for (std::size_t i = 6; i < bytes.size() && bytes[i] != 0 && name.size() < velk::archive::kMaxMemberName; ++i)
        name.push_back(static_cast<char>(bytes[i]));
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    const std::span<const std::uint8_t> bytes(data, size);
    loader.writeInput("p.arc", bytes);
    const std::string folder = e.archives.temporaryFolder;

    velk::archive::ArchiveSet set;
    set.temporaryFolder = folder;
    try {
        velk::archive::registerArchivePlugin(set, "P.ARC|velkunarc.dll");
    } catch (const velk::archive::ArchiveError&) {
    }
    for (const std::string& name : {firstName(bytes), std::string("a.txt")}) {
        velk::archive::readPlainArchive(e.files, "p.arc", name, folder);
        std::string extracted;
        if (velk::archive::loadFromArchivePlugins(set, e.files, name, folder, extracted)) e.files.remove(extracted);
    }
    return 0;
}
