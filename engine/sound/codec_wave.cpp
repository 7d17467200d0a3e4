// SPDX-License-Identifier: MIT
// The wave-file reader: chunk scan, format record, PCM samples from the file
// a block at a time.
#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

#include "engine/sound/wave_file.h"

namespace velk::sound {
namespace {

// The scan of the original reader: a byte that matches the next expected
// byte advances the match; any other byte starts it over with the next byte
// (the mismatched byte itself is not tried as a first byte again).
bool scanFor(std::istream& in, std::string_view tag) {
    std::size_t matched = 0;
    char c = 0;
    while (in.get(c)) {
        if (c == tag[matched]) {
            if (++matched == tag.size()) return true;
        } else {
            matched = 0;
        }
    }
    return false;
}

bool readU32(std::istream& in, std::uint32_t& v) {
    std::array<unsigned char, 4> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), 4)) return false;
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    return true;
}

std::uint16_t u16(const std::array<std::uint8_t, kFormatRecordBytes>& f, std::size_t at) {
    return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
}
std::uint32_t u32(const std::array<std::uint8_t, kFormatRecordBytes>& f, std::size_t at) {
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (std::uint32_t{f[at + 3]} << 24);
}

// The wave format header: tag, channels, rate, bytes a second, block
// alignment, bits a sample: 16 bytes before the extra-bytes count.
constexpr std::uint32_t kFormatHeaderBytes = 16;
// Rates a sound card of the time offered went up to 96 kHz; more than
// 192 kHz is no sound file but damage.
constexpr std::uint32_t kHighestRate = 192000;
// Frames read from the file at a time.
constexpr std::size_t kBlockFrames = 1024;

class PcmStream final : public SoundStream {
public:
    PcmStream(std::ifstream in, const WaveLayout& layout) : in_(std::move(in)), layout_(layout) {
        frameBytes_ = std::size_t{layout.channels} * (layout.bitsPerSample / 8u);
        frames_ = layout.dataBytes / frameBytes_;
        rewind();
    }
    int rate() const override { return static_cast<int>(layout_.sampleRate); }
    int channels() const override { return layout_.channels; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames && at_ < frames_) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({frames - done, kBlockFrames, frames_ - at_}));
            bytes_.resize(n * frameBytes_);
            if (!in_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()))) {
                frames_ = at_;  // the file shrank under us: its end is here
                break;
            }
            const std::size_t samples = n * layout_.channels;
            float* o = out + done * layout_.channels;
            if (layout_.bitsPerSample == 8) {
                // Unsigned, 0x80 is silence.
                for (std::size_t i = 0; i < samples; ++i) o[i] = (static_cast<float>(bytes_[i]) - 128.0f) / 128.0f;
            } else {
                for (std::size_t i = 0; i < samples; ++i) {
                    const auto v = static_cast<std::int16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
                    o[i] = static_cast<float>(v) / 32768.0f;
                }
            }
            at_ += n;
            done += n;
        }
        return done;
    }

    bool rewind() override {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(layout_.dataOffset));
        at_ = 0;
        return static_cast<bool>(in_);
    }

private:
    std::ifstream in_;
    WaveLayout layout_;
    std::size_t frameBytes_ = 1;
    std::uint64_t frames_ = 0;
    std::uint64_t at_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

WaveScan scanWave(std::istream& in, std::uint64_t fileBytes, WaveLayout& layout) {
    layout = {};
    if (!scanFor(in, "fmt ")) return WaveScan::Refused;
    if (!readU32(in, layout.formatBytes)) return WaveScan::Refused;
    // The record keeps its first 68 bytes; longer records have their extra
    // bytes skipped, never written past the buffer.
    const std::uint32_t kept = std::min<std::uint32_t>(layout.formatBytes, kFormatRecordBytes);
    if (kept < kFormatHeaderBytes) return WaveScan::Refused;
    if (!in.read(reinterpret_cast<char*>(layout.format.data()), kept)) return WaveScan::Refused;
    if (layout.formatBytes > kept) in.seekg(layout.formatBytes - kept, std::ios::cur);
    if (!in) return WaveScan::Refused;
    layout.formatTag = u16(layout.format, 0);
    layout.channels = u16(layout.format, 2);
    layout.sampleRate = u32(layout.format, 4);
    layout.bitsPerSample = u16(layout.format, 14);

    std::uint32_t declared = 0;
    if (!scanFor(in, "data") || !readU32(in, declared)) return WaveScan::Refused;
    const auto at = in.tellg();
    if (at < 0) return WaveScan::Refused;
    layout.dataOffset = static_cast<std::uint64_t>(at);
    // A truncated file plays what it holds.
    layout.dataBytes = std::min<std::uint64_t>(declared, fileBytes > layout.dataOffset ? fileBytes - layout.dataOffset : 0);

    if (layout.formatTag != 1) return WaveScan::Other;
    // Plain PCM as the channel buffers took it: one or two channels of 8 or
    // 16 bits at a sensible rate.
    if (layout.channels < 1 || layout.channels > 2) return WaveScan::Refused;
    if (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) return WaveScan::Refused;
    if (layout.sampleRate == 0 || layout.sampleRate > kHighestRate) return WaveScan::Refused;
    return WaveScan::Pcm;
}

std::unique_ptr<SoundStream> openWaveFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    WaveLayout layout;
    switch (scanWave(in, size, layout)) {
        case WaveScan::Pcm: return std::make_unique<PcmStream>(std::move(in), layout);
        case WaveScan::Other: return openWithFfmpeg(file);
        case WaveScan::Refused: return nullptr;
    }
    return nullptr;
}

}  // namespace velk::sound
