// SPDX-License-Identifier: MIT
// Archives: the table, the lookup of its members by name, and each member
// as the engine takes it: bitmaps and JPEGs through the picture loader (SPB
// and LZSS decoded straight from the archive), anything else extracted into
// the temporary folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "engine/graphics/image_loader.h"
#include "fuzz/fuzz_support.h"
#include "platform/ascii.h"

namespace {

// A member's way in, as the loader chooses it by the last three letters.
bool isPicture(const std::string& name) {
    if (name.size() < 3) return false;
    const std::string last = velk::platform::foldAsciiBytes(std::string_view(name).substr(name.size() - 3));
    return last == "bmp" || last == "jpg";
}

// Members looked at per input: enough for the lookup to walk past some.
constexpr std::size_t kMembersTried = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    e.images.jpegMode = true;  // a picture that does not load stays empty
    e.archives.enabled = true;
    loader.writeInput("arc.vka", {data, size});

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const std::optional<velk::archive::ArchiveTable> table = velk::archive::readArchiveTable(in);
    std::vector<std::string> names = {"a.bmp", "a.txt"};
    if (table)
        for (std::size_t i = 0; i < table->entries.size() && i < kMembersTried; ++i) names.push_back(table->entries[i].name);

    for (const std::string& name : names) {
        loader.ensureTemporaryFolder();
        try {
            velk::archive::ArchiveEntry entry;
            std::string path;
            velk::archive::findArchiveEntry(e.archives, e.files, name, entry, path);
            if (isPicture(name)) {
                velk::picture::Surface s;
                velk::graphics::loadImage(e, s, name);
            } else {
                std::string extracted = name;
                if (velk::archive::loadResource(e.archives, e.files, extracted)) e.files.remove(extracted);
            }
        } catch (const velk::shell::EngineExit&) {
        } catch (const velk::archive::ArchiveError&) {
        }
    }
    return 0;
}
