// SPDX-License-Identifier: MIT
// Mixing up to the engine's clock, the device's queue and the WAV file.
#include "engine/sound/sound_output.h"

#include <algorithm>
#include <array>

#include "engine/core/engine.h"
#include "engine/sound/sound.h"

namespace velk::sound {
namespace {

// 16-bit stereo: 4 bytes a frame, 176400 bytes a second.
constexpr std::uint32_t kFrameBytes = 4;
constexpr std::uint32_t kWavHeaderBytes = 44;
// Frames mixed at a time.
constexpr std::size_t kChunkFrames = 4096;
// The device's queue is kept between these (frames): 100 ms behind the
// engine when a long step of the engine (a picture load, a transition
// frame) has not starved it, at most 250 ms when the engine catches up.
constexpr std::size_t kDeviceLead = kOutputRate / 10;
constexpr std::size_t kDeviceLow = kOutputRate / 50;
constexpr std::size_t kDeviceHigh = kOutputRate / 4;

void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void putU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::uint64_t frames) {
    // Sizes past 4 GiB cannot be told; they stay at the largest.
    const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * kFrameBytes, 0xFFFFFFFFu - 36));
    std::array<std::uint8_t, kWavHeaderBytes> h{};
    std::copy_n("RIFF", 4, h.begin());
    putU32(&h[4], 36 + data);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    putU32(&h[16], 16);  // the PCM format record
    putU16(&h[20], 1);   // PCM
    putU16(&h[22], 2);
    putU32(&h[24], kOutputRate);
    putU32(&h[28], kOutputRate * kFrameBytes);
    putU16(&h[32], kFrameBytes);
    putU16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    putU32(&h[40], data);
    return h;
}

SoundOutput& output(Engine& e) {
    if (!e.sound.output) {
        e.sound.output.reset(new SoundOutput());
        if (e.shell.options.audioOut) e.sound.output->file.open(*e.shell.options.audioOut);
    }
    return *e.sound.output;
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& file) {
    file_.reset(std::fopen(file.c_str(), "wb"));
    frames_ = headerFrames_ = 0;
    if (!file_) return false;
    const auto h = wavHeader(0);
    return std::fwrite(h.data(), 1, h.size(), file_.get()) == h.size();
}

void WavWriter::write(const std::int16_t* samples, std::size_t frames) {
    if (!file_) return;
    // The samples are written little-endian, as the host keeps them.
    std::fwrite(samples, kFrameBytes, frames, file_.get());
    frames_ += frames;
    if (frames_ - headerFrames_ >= static_cast<std::uint64_t>(kOutputRate)) writeHeader();  // a second
}

void WavWriter::writeHeader() {
    const auto h = wavHeader(frames_);
    std::fseek(file_.get(), 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), file_.get());
    std::fseek(file_.get(), 0, SEEK_END);
    // Out of this process's buffers: a kill cannot take them with it.
    std::fflush(file_.get());
    headerFrames_ = frames_;
}

void WavWriter::close() {
    if (!file_) return;
    writeHeader();
    file_.reset();
}

void SoundOutputDeleter::operator()(SoundOutput* o) const { delete o; }

Mixer& mixerOf(Engine& e) { return output(e).mixer; }
SoundOutput& outputOf(Engine& e) { return output(e); }

void advanceSound(Engine& e) {
    SoundOutput& o = output(e);
    const std::uint32_t now = shell::ticks(e);
    o.elapsedMs += now - o.lastTicks;  // unsigned: right across the clock's wrap
    o.lastTicks = now;
    // 44.1 frames a millisecond.
    const std::uint64_t target = o.elapsedMs * kOutputRate / 1000;
    // The device opens with the first sound: a game that plays none never
    // waits on a sound server (or on a missing device's shutdown), and the
    // stream it opens carries the caption the define block gave.
    if (!o.deviceTried && o.mixer.anyPlaying()) {
        o.deviceTried = true;
        // The device starts with the sound of now, not with what was mixed
        // before it existed.
        o.device = e.backend->openAudio();
        if (o.device) {
            o.buffer.assign(kDeviceLead * 2, 0);
            e.backend->queueAudio(o.buffer.data(), kDeviceLead);
            std::uint64_t behind = target - std::min(target, o.mixer.frame());
            o.buffer.clear();
            // What the clock ran ahead before the device opened goes to the
            // file only.
            while (behind > 0) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(behind, kChunkFrames));
                o.buffer.resize(n * 2);
                o.mixer.render(o.buffer.data(), n);
                o.file.write(o.buffer.data(), n);
                behind -= n;
            }
        }
    }
    while (o.mixer.frame() < target) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(target - o.mixer.frame(), kChunkFrames));
        o.buffer.resize(n * 2);
        o.mixer.render(o.buffer.data(), n);
        o.file.write(o.buffer.data(), n);
        if (o.device && e.backend->queuedAudioFrames() < kDeviceHigh) e.backend->queueAudio(o.buffer.data(), n);
    }
    if (o.device && e.backend->queuedAudioFrames() < kDeviceLow) {
        // The engine was away longer than the queue lasted: the device
        // played silence; start a fresh lead.
        o.buffer.assign(kDeviceLead * 2, 0);
        e.backend->queueAudio(o.buffer.data(), kDeviceLead);
    }
}

void closeSoundOutput(Engine& e) {
    if (e.sound.output) e.sound.output->file.close();
}

}  // namespace velk::sound
