// SPDX-License-Identifier: MIT
// The fuzz targets outside a fuzzing build: each argument, a file or a folder
// of files, is read and given to the target once. The test suite replays the
// seed corpus this way in every build, so the targets keep compiling and the
// inputs that once failed keep passing under the sanitizers.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Every input is named before the first runs: a target may change the
    // working folder, so the names are made absolute first.
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path argument = std::filesystem::absolute(argv[i], ec);
        if (std::filesystem::is_directory(argument, ec)) {
            // In name order, so that a failure names the same input every time.
            std::set<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument, ec))
                if (entry.is_regular_file()) files.insert(entry.path());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(argument);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no input to replay\n");
        return 1;
    }
    for (const auto& file : inputs)
        if (!replay(file)) return 1;
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
