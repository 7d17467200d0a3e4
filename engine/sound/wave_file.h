// SPDX-License-Identifier: MIT
#pragma once
// The wave-file reader of the effect channels and the single wave: the
// "fmt " and "data" chunks are found by a byte scan, the format record is
// kept in a 68-byte buffer, and plain PCM is read straight from the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>

#include "engine/sound/sound_stream.h"

namespace velk::sound {

// The format record buffer: the wave format header (18 bytes) and up to 50
// extra bytes of the codec.
inline constexpr std::size_t kFormatRecordBytes = 68;

struct WaveLayout {
    std::array<std::uint8_t, kFormatRecordBytes> format{};
    std::uint32_t formatBytes = 0;  // as the chunk declares it
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataOffset = 0;  // the first sample byte
    std::uint64_t dataBytes = 0;   // the declared size cut to what the file holds
};

enum class WaveScan {
    Pcm,       // plain PCM the reader plays itself
    Other,     // a compressed or unusual format: converted by FFmpeg
    Refused,   // no "fmt " or "data", or a format record the reader cannot use
};

// Scans the file from its start; `fileBytes` is its length.
WaveScan scanWave(std::istream& in, std::uint64_t fileBytes, WaveLayout& layout);

// The sound of a wave file: PCM read by the reader, any other format tag
// decoded by FFmpeg; nothing when the file is refused.
std::unique_ptr<SoundStream> openWaveFile(const std::filesystem::path& file);

}  // namespace velk::sound
