// SPDX-License-Identifier: MIT
#pragma once
// A sound as the mixer pulls it: frames of float samples at the stream's own
// rate and channel count. The decoders (FFmpeg, the wave-file reader,
// FluidSynth) each give one; none decodes a whole piece up front.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace velk::sound {

class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;  // 1 or 2
    // Up to `frames` frames into `out` (interleaved, -1..1); fewer only at
    // the end of the sound.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // Back to the first frame; false when the stream cannot go back.
    virtual bool rewind() = 0;
};

// Any sampled format FFmpeg reads (MP3, Ogg Vorbis, FLAC, WAV, ...), as
// 44.1 kHz stereo; nothing when the file holds no decodable audio.
std::unique_ptr<SoundStream> openWithFfmpeg(const std::filesystem::path& file);

// A standard MIDI file rendered by FluidSynth with the given soundfont, as
// 44.1 kHz stereo; nothing when either cannot be loaded.
std::unique_ptr<SoundStream> openMidi(const std::filesystem::path& file, const std::filesystem::path& soundfont);

}  // namespace velk::sound
