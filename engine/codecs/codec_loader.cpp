// SPDX-License-Identifier: MIT
// The codecs as the program reaches them: through the codec module, loaded
// on the first sound or movie that needs FFmpeg or FluidSynth. The tests and
// tools link the decoders themselves instead of this file.
#include <array>
#include <cstdio>
#include <string>

#include "engine/codecs/codec_module.h"
#include "platform/program_module.h"

namespace velk {
namespace {

// An entry point of the codec module; nothing (and a line on stderr, as for
// any file the engine cannot play) when the module is missing or damaged.
template <typename Fn>
Fn codecEntryPoint(const char* name) {
    std::string why;
    void* module = platform::loadProgramModule(VELK_CODEC_MODULE, why);
    auto entry = reinterpret_cast<Fn>(platform::programModuleSymbol(module, name));
    if (!entry) {
        if (why.empty()) why = std::string("the codec module lacks ") + name;
        std::fprintf(stderr, "velkora: sounds and movies cannot be decoded: %s\n", why.c_str());
    }
    return entry;
}

}  // namespace

namespace sound {

std::unique_ptr<SoundStream> openWithFfmpeg(const std::filesystem::path& file) {
    auto open = codecEntryPoint<VelkoraOpenSampledFn>("velkoraOpenSampled");
    return std::unique_ptr<SoundStream>(open ? open(file.c_str()) : nullptr);
}

std::unique_ptr<SoundStream> openMidi(const std::filesystem::path& file, const std::filesystem::path& soundfont) {
    auto open = codecEntryPoint<VelkoraOpenMidiFn>("velkoraOpenMidi");
    return std::unique_ptr<SoundStream>(open ? open(file.c_str(), soundfont.c_str()) : nullptr);
}

}  // namespace sound

namespace video {

OpenedMovie openMovie(const std::filesystem::path& file, int screenWidth, int screenHeight) {
    OpenedMovie result;
    auto open = codecEntryPoint<VelkoraOpenMovieFn>("velkoraOpenMovie");
    if (!open) {
        result.reason = "the codec module cannot be loaded";
        return result;
    }
    // Room for any of the reader's reasons, which name a step and a library
    // error text of a few dozen characters.
    std::array<char, 512> reason{};
    int failedAt = static_cast<int>(OpenStep::Open);
    result.movie.reset(open(file.c_str(), screenWidth, screenHeight, &failedAt, reason.data(), reason.size()));
    result.failedAt = static_cast<OpenStep>(failedAt);
    result.reason = reason.data();
    return result;
}

}  // namespace video
}  // namespace velk
