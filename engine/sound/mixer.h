// SPDX-License-Identifier: MIT
#pragma once
// The engine's own mixer: every source is a track that pulls its stream,
// with a gain, a fade and a loop; the tracks are summed into one 44.1 kHz
// stereo output and clipped once, as a hardware mixer clips. The output's
// frame count is the sound clock.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/sound/sound_stream.h"

namespace velk::sound {

inline constexpr int kOutputRate = 44100;
inline constexpr int kEffectChannels = 50;

// The devices of the engine, each one track.
enum class TrackId : int { Midi = 0, Wave, Cd, Compressed, Movie, Channel0 };
inline constexpr std::size_t kTrackCount = static_cast<std::size_t>(TrackId::Channel0) + kEffectChannels;
inline constexpr TrackId channelTrack(int channel) {
    return static_cast<TrackId>(static_cast<int>(TrackId::Channel0) + channel);
}

// Attenuation in the engine's unit (0 full .. 100 silent) as a linear gain:
// -25 hundredths of a decibel a step, silence at 100.
double attenuationGain(double attenuation);

struct Fade {
    enum class Kind : std::uint8_t {
        None,
        Attenuation,  // the attenuation moves from `from` to `to` (steps of -0.25 dB)
        Linear,       // the gain is scaled from `from` to `to` (1 = as it is)
    };
    Kind kind = Kind::None;
    double from = 0;
    double to = 0;
    std::uint64_t length = 0;  // frames
    std::uint64_t done = 0;
};

struct Track {
    std::unique_ptr<SoundStream> stream;
    bool playing = false;  // pulled into the output
    bool loop = false;
    bool ended = false;    // played to its end (and stopped, not looping)
    // Output frames since the sound began, or began again as it looped: how
    // far it has played (a checkpoint keeps it).
    std::uint64_t played = 0;
    double gain = 1.0;
    Fade fade;
    // Linear resampling of streams that are not at the output rate.
    double phase = 0.0;
    std::array<float, 2> previous{};
    std::array<float, 2> next{};
    bool primed = false;
    // Frames read ahead from the stream for the resampler.
    std::vector<float> input;
    std::size_t inputAt = 0;
    std::size_t inputFrames = 0;
};

class Mixer {
public:
    Track& track(TrackId id) { return tracks_[static_cast<std::size_t>(id)]; }
    const Track& track(TrackId id) const { return tracks_[static_cast<std::size_t>(id)]; }

    // Puts a stream on a track (stopped, from its start).
    void load(TrackId id, std::unique_ptr<SoundStream> stream);
    void play(TrackId id, bool loop);
    // Stops and empties the track.
    void clear(TrackId id);
    void fadeOut(TrackId id, Fade fade);
    // Plays on `frames` frames of the track without mixing them: a sound
    // started again where it was.
    void skip(TrackId id, std::uint64_t frames);

    // Mixes the next `frames` frames (interleaved stereo, 16-bit).
    void render(std::int16_t* out, std::size_t frames);
    std::uint64_t frame() const { return frame_; }
    // Some track is pulled into the output.
    bool anyPlaying() const {
        for (const Track& t : tracks_)
            if (t.playing) return true;
        return false;
    }

private:
    // Adds the track's next frames into the sum.
    void addTrack(Track& t, float* sum, std::size_t frames);
    // Up to `frames` stereo frames of the track's stream at the output rate.
    std::size_t pull(Track& t, float* out, std::size_t frames);
    // The stream gave less than asked for: a loop goes round, a sound ends.
    // `rewound`: it went round since it last gave anything.
    void streamEnded(Track& t, bool& rewound);
    std::size_t pullResampled(Track& t, float* out, std::size_t frames);
    bool nextInputFrame(Track& t, std::array<float, 2>& out);

    std::array<Track, kTrackCount> tracks_;
    std::vector<float> sum_;
    std::vector<float> scratch_;
    std::uint64_t frame_ = 0;
};

}  // namespace velk::sound
