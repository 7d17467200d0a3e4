// SPDX-License-Identifier: MIT
// Decode cost (ms of CPU per second of audio) for each decoder, and the
// mixer's cost per second of output with all 50 effect channels playing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/sound/mixer.h"
#include "engine/sound/sound_stream.h"
#include "engine/sound/wave_file.h"

namespace {

namespace fs = std::filesystem;
using velk::sound::kOutputRate;

constexpr double kSeconds = 10.0;  // the length of each decoded piece

// A 10 s stereo 44.1 kHz tone as 16-bit PCM WAV, and its conversions.
fs::path fixture(const std::string& extension) {
    const fs::path dir = fs::temp_directory_path() / "velk-sound-bench";
    fs::create_directories(dir);
    const fs::path wav = dir / "tone.wav";
    if (!fs::exists(wav)) {
        const auto frames = static_cast<std::uint32_t>(kSeconds * kOutputRate);
        std::string s = "RIFF";
        auto put = [&s](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(36 + frames * 4, 4);
        s += "WAVEfmt ";
        put(16, 4), put(1, 2), put(2, 2), put(kOutputRate, 4), put(kOutputRate * 4, 4), put(4, 2), put(16, 2);
        s += "data";
        put(frames * 4, 4);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * i / kOutputRate));
            put(static_cast<std::uint16_t>(v), 2), put(static_cast<std::uint16_t>(v), 2);
        }
        std::ofstream(wav, std::ios::binary) << s;
    }
    if (extension == "wav") return wav;
    const fs::path out = dir / ("tone." + extension);
    if (!fs::exists(out)) {
        const std::string command = "ffmpeg -loglevel error -y -i '" + wav.string() + "' '" + out.string() + "'";
        if (std::system(command.c_str()) != 0) return {};
    }
    return out;
}

// Each iteration decodes the whole 10 s piece: its time / 10 is the cost
// of one second of audio.
void decodeAll(benchmark::State& state, const std::string& extension, bool ownReader) {
    const fs::path file = fixture(extension);
    std::vector<float> buffer(4096 * 2);
    for (auto _ : state) {
        auto stream = ownReader ? velk::sound::openWaveFile(file) : velk::sound::openWithFfmpeg(file);
        if (!stream) {
            state.SkipWithError("cannot open the fixture");
            return;
        }
        while (stream->read(buffer.data(), 4096) > 0) benchmark::DoNotOptimize(buffer.data());
    }
    // items: seconds of audio; ms per second of audio = 1000 / items_per_second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSeconds));
}

void BM_DecodeWaveReader(benchmark::State& s) { decodeAll(s, "wav", true); }
void BM_DecodeFfmpegWav(benchmark::State& s) { decodeAll(s, "wav", false); }
void BM_DecodeMp3(benchmark::State& s) { decodeAll(s, "mp3", false); }
void BM_DecodeOgg(benchmark::State& s) { decodeAll(s, "ogg", false); }
void BM_DecodeFlac(benchmark::State& s) { decodeAll(s, "flac", false); }
BENCHMARK(BM_DecodeWaveReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFfmpegWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac)->Unit(benchmark::kMillisecond);

// A stream that only gives samples, so that the mixing alone is measured.
class ToneStream final : public velk::sound::SoundStream {
public:
    explicit ToneStream(int rate) : rate_(rate) {}
    int rate() const override { return rate_; }
    int channels() const override { return 1; }
    std::size_t read(float* out, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i) out[i] = 0.01f * static_cast<float>((at_++ % 100)) / 100.0f;
        return frames;
    }
    bool rewind() override { return true; }

private:
    int rate_;
    std::uint64_t at_ = 0;
};

// One second of output with the 50 channels playing; the argument is the
// streams' rate (44100: no resampling; 22050: every channel resampled).
void BM_Mix50Channels(benchmark::State& state) {
    velk::sound::Mixer mixer;
    for (int c = 0; c < velk::sound::kEffectChannels; ++c) {
        mixer.load(velk::sound::channelTrack(c), std::make_unique<ToneStream>(static_cast<int>(state.range(0))));
        mixer.play(velk::sound::channelTrack(c), true);
    }
    std::vector<std::int16_t> out(static_cast<std::size_t>(kOutputRate) * 2);
    for (auto _ : state) {
        mixer.render(out.data(), kOutputRate);
        benchmark::DoNotOptimize(out.data());
    }
    // Each iteration is one second of output: its time is the CPU per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mix50Channels)->Arg(44100)->Arg(22050)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
