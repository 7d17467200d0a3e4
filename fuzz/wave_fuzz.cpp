// SPDX-License-Identifier: MIT
// The wave-file reader and the mixer: the input is a wave file played
// looped on an effect channel, with the music track fading out beside it,
// for a bounded stretch of output. Formats the reader leaves to FFmpeg
// (any tag but plain PCM) go that way, as in the game.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/mixer.h"
#include "engine/sound/wave_file.h"
#include "fuzz/fuzz_support.h"

namespace {

// Output frames mixed for one input: two of the mixer's blocks and a part,
// enough to loop a short sound and to cross a block's end (1024 frames).
constexpr std::size_t kFrames = 2500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = velk::fuzz::gameFolder() / "in.wav";
    velk::fuzz::writeInput(file, {data, size});
    using velk::sound::TrackId;
    auto mixer = std::make_unique<velk::sound::Mixer>();
    std::unique_ptr<velk::sound::SoundStream> looped = velk::sound::openWaveFile(file);
    if (!looped) return 0;
    mixer->load(velk::sound::channelTrack(3), std::move(looped));
    mixer->play(velk::sound::channelTrack(3), true);
    // The same file once more, played once and faded out.
    mixer->load(TrackId::Wave, velk::sound::openWaveFile(file));
    mixer->play(TrackId::Wave, false);
    mixer->fadeOut(TrackId::Wave, {velk::sound::Fade::Kind::Attenuation, 0, 100, kFrames / 2, 0});
    std::vector<std::int16_t> out(kFrames * 2);
    mixer->render(out.data(), kFrames);
    return 0;
}
