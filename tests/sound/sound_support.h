// SPDX-License-Identifier: MIT
#pragma once
// Sound fixtures made by the tests (sine tones as WAV, a small MIDI file)
// and the reading of the engine's --audio-out file.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/read_file.h"

namespace velk::testing {

inline constexpr int kRate = 44100;

inline void putLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The 44-byte header of a PCM wave file.
inline std::string wavHeader(int rate, int channels, int bits, std::uint32_t dataBytes) {
    std::string s = "RIFF";
    putLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLe(s, 16, 4);
    putLe(s, 1, 2);
    putLe(s, static_cast<std::uint32_t>(channels), 2);
    putLe(s, static_cast<std::uint32_t>(rate), 4);
    putLe(s, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    putLe(s, static_cast<std::uint32_t>(channels * bits / 8), 2);
    putLe(s, static_cast<std::uint32_t>(bits), 2);
    s += "data";
    putLe(s, dataBytes, 4);
    return s;
}

// A sine tone as 16-bit PCM samples (every channel the same).
inline std::string sineSamples(double seconds, double hz, double amplitude, int rate = kRate, int channels = 1) {
    std::string s;
    const auto frames = static_cast<int>(std::lround(seconds * rate));
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * hz * i / rate)));
        for (int c = 0; c < channels; ++c) putLe(s, static_cast<std::uint16_t>(v), 2);
    }
    return s;
}

inline std::string sineWav(double seconds, double hz = 440, double amplitude = 0.5, int rate = kRate, int channels = 1) {
    std::string samples = sineSamples(seconds, hz, amplitude, rate, channels);
    return wavHeader(rate, channels, 16, static_cast<std::uint32_t>(samples.size())) + samples;
}

// A tone then as long a silence: a loop of it sounds in bursts.
inline std::string burstWav(double toneSeconds, double silenceSeconds) {
    std::string samples = sineSamples(toneSeconds, 440, 0.5) +
                          std::string(static_cast<std::size_t>(std::lround(silenceSeconds * kRate)) * 2, '\0');
    return wavHeader(kRate, 1, 16, static_cast<std::uint32_t>(samples.size())) + samples;
}

// A standard MIDI file of one note (middle C, full velocity) held `beats`
// quarter notes at 120 beats a minute (500 ms each).
inline std::string oneNoteMidi(int beats) {
    std::string s = "MThd";
    putLe(s, 0, 0);
    auto be = [&s](std::uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    be(6, 4);
    be(0, 2);    // format 0
    be(1, 2);    // one track
    be(480, 2);  // ticks a quarter note
    std::string track;
    auto ev = [&track](std::initializer_list<int> bytes) {
        for (int b : bytes) track.push_back(static_cast<char>(b));
    };
    ev({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo 500000 us a quarter note
    ev({0x00, 0x90, 60, 127});
    // The note-off after `beats` x 480 ticks, as a variable-length number.
    const std::uint32_t ticks = static_cast<std::uint32_t>(beats) * 480;
    ev({0x80 | static_cast<int>((ticks >> 7) & 0x7F), static_cast<int>(ticks & 0x7F), 0x80, 60, 0});
    ev({0x00, 0xFF, 0x2F, 0x00});
    s += "MTrk";
    be(static_cast<std::uint32_t>(track.size()), 4);
    return s + track;
}

// The --audio-out file: interleaved stereo frames, 16-bit.
struct AudioOut {
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return samples.size() / 2; }
    int left(std::size_t frame) const { return samples[frame * 2]; }

    // The first frame at or after `from` whose sample exceeds `threshold`;
    // frames() when there is none.
    std::size_t firstLoud(std::size_t from = 0, int threshold = 100) const {
        for (std::size_t f = from; f < frames(); ++f)
            if (std::abs(left(f)) > threshold) return f;
        return frames();
    }
    // One past the last loud frame before `to`.
    std::size_t endOfLoud(std::size_t to, int threshold = 100) const {
        for (std::size_t f = std::min(to, frames()); f-- > 0;)
            if (std::abs(left(f)) > threshold) return f + 1;
        return 0;
    }
    double rms(std::size_t from, std::size_t to) const {
        double sum = 0;
        to = std::min(to, frames());
        for (std::size_t f = from; f < to; ++f) sum += static_cast<double>(left(f)) * left(f);
        return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
    }
    int peak(std::size_t from, std::size_t to) const {
        int p = 0;
        for (std::size_t f = from; f < std::min(to, frames()); ++f) p = std::max(p, std::abs(left(f)));
        return p;
    }
};

inline AudioOut readAudioOut(const std::filesystem::path& file) {
    const std::string bytes = readFileString(file);
    AudioOut out;
    // The engine's file: the 44-byte header, then the samples.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return out;
    out.samples.resize((bytes.size() - 44) / 2);
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[44 + 2 * i]) |
                                                   (static_cast<std::uint8_t>(bytes[45 + 2 * i]) << 8));
    return out;
}

// Frames at an engine time: 44.1 a millisecond.
inline std::size_t frameAt(long ms) { return static_cast<std::size_t>(ms) * kRate / 1000; }

}  // namespace velk::testing
