// SPDX-License-Identifier: MIT
#pragma once
// Where the mixed sound goes: the backend's device (a window) and the
// --audio-out file. The engine's clock decides how much is mixed, so a
// headless run and a window mix the same frames at the same engine times.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/mixer.h"

namespace velk {
struct Engine;
}

namespace velk::sound {

// A 16-bit stereo 44.1 kHz WAV file written as the sound is mixed; its
// sizes are filled in when it is closed, and after every second of sound, so
// that a program killed on the way leaves a file that plays up to there.
class WavWriter {
public:
    bool open(const std::filesystem::path& file);
    void write(const std::int16_t* samples, std::size_t frames);
    void close();
    ~WavWriter() { close(); }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void writeHeader();
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t frames_ = 0;
    std::uint64_t headerFrames_ = 0;  // the count the header on the disk holds
};

struct SoundOutput {
    Mixer mixer;
    std::uint64_t elapsedMs = 0;  // engine time mixed, from the clock's zero
    std::uint32_t lastTicks = 0;
    bool deviceTried = false;
    bool device = false;
    WavWriter file;
    std::vector<std::int16_t> buffer;
    // Per track: the extracted archive member it plays (removed when the
    // track is emptied) and the name the trace gives it.
    std::array<std::string, kTrackCount> temporaryFile;
    std::array<std::string, kTrackCount> traceName;
};

// Made at the first use; --audio-out is opened then.
Mixer& mixerOf(Engine& e);
SoundOutput& outputOf(Engine& e);
// Completes the --audio-out file.
void closeSoundOutput(Engine& e);

}  // namespace velk::sound
