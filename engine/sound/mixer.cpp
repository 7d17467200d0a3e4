// SPDX-License-Identifier: MIT
// Summing the tracks: each pulls its stream, converted to stereo at the
// output rate, scaled by its gain and fade.
#include "engine/sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace velk::sound {
namespace {

// Frames mixed in one pass; the sum and scratch buffers hold this many.
constexpr std::size_t kBlockFrames = 1024;
// Frames read ahead for a resampled stream.
constexpr std::size_t kInputFrames = 256;

// The buffer needs room for 2 * frames floats even when the stream is mono and has filled just the
// first half. Other streams pass through unchanged.
void toStereo(const SoundStream& s, float* buffer, std::size_t frames) {
    if (s.channels() != 1) return;
    // Mono in place to stereo, from the back so nothing is overwritten early.
    for (std::size_t i = frames; i-- > 0;) buffer[2 * i] = buffer[2 * i + 1] = buffer[i];
}

// A zero length counts as finished, which also keeps the division off zero. The count goes up
// after a frame is mixed, so a fade of 4 frames runs through 0, 0.25, 0.5 and 0.75.
double fadeProgress(const Fade& f) {
    return f.length == 0 ? 1.0 : static_cast<double>(f.done) / static_cast<double>(f.length);
}

}  // namespace

double attenuationGain(double attenuation) {
    // The curve alone would still leave -25 dB, a gain of about 0.056, at step 100, so silence is
    // set by hand. Step 99 is still heard at about 0.058.
    if (attenuation >= 100) return 0.0;
    if (attenuation <= 0) return 1.0;
    // -25 hundredths of a decibel a step: 10^(-25 a / 2000).
    return std::pow(10.0, -25.0 * attenuation / 2000.0);
}

// The track's gain outlives the old stream, since clear keeps it. The new stream stays silent
// until play is called.
void Mixer::load(TrackId id, std::unique_ptr<SoundStream> stream) {
    clear(id);
    track(id).stream = std::move(stream);
}

// On a track that has not ended this goes on from the current position, cancels a running fade and
// takes the new loop flag. That includes a track stopped by a fade, which does not count as ended.
void Mixer::play(TrackId id, bool loop) {
    Track& t = track(id);
    t.loop = loop;
    t.fade = {};
    if (!t.stream) return;
    // A sound that played to its end starts again from its beginning.
    if (t.ended) {
        t.stream->rewind();
        // The frames held by the resampler belong to the old end of the stream. Kept, they would
        // be heard before the new beginning.
        t.primed = false;
        t.inputAt = t.inputFrames = 0;
        t.played = 0;
    }
    t.ended = false;
    t.playing = true;
}

// Assigning a fresh Track destroys the stream and resets position, fade and resampler together.
// The gain is carried over because it is the volume of the device, which may be set while no sound
// is loaded.
void Mixer::clear(TrackId id) {
    Track& t = track(id);
    const double gain = t.gain;
    t = Track{};
    t.gain = gain;
}

void Mixer::fadeOut(TrackId id, Fade fade) {
    Track& t = track(id);
    if (!t.playing) return;
    // With nothing to fade over, the track stops at once. It is not marked as ended, so a later
    // play would go on from here.
    if (fade.length == 0) {
        t.playing = false;
        return;
    }
    t.fade = fade;
}

// Hands out one stereo frame at the stream's own rate and refills the read-ahead buffer when it is
// used up. False means the stream had nothing more to give.
bool Mixer::nextInputFrame(Track& t, std::array<float, 2>& out) {
    if (t.inputAt == t.inputFrames) {
        t.input.resize(kInputFrames * 2);
        t.inputFrames = t.stream->read(t.input.data(), kInputFrames);
        toStereo(*t.stream, t.input.data(), t.inputFrames);
        t.inputAt = 0;
        if (t.inputFrames == 0) return false;
    }
    out = {t.input[2 * t.inputAt], t.input[2 * t.inputAt + 1]};
    ++t.inputAt;
    return true;
}

// The phase is the place between the previous and the next input frame. A 22050 Hz stream has a
// step of 0.5 and gives two output frames for one of input; at 88200 Hz the step is 2 and every
// second input frame is passed over.
std::size_t Mixer::pullResampled(Track& t, float* out, std::size_t frames) {
    const double step = static_cast<double>(t.stream->rate()) / kOutputRate;
    if (!t.primed) {
        if (!nextInputFrame(t, t.previous)) return 0;
        // A stream of a single frame has no neighbour to blend with, so the frame is blended with
        // itself.
        if (!nextInputFrame(t, t.next)) t.next = t.previous;
        t.phase = 0.0;
        t.primed = true;
    }
    std::size_t done = 0;
    for (; done < frames; ++done) {
        // A step above 1 can cross several input frames at once, hence a loop and not a single
        // test.
        while (t.phase >= 1.0) {
            t.previous = t.next;
            if (!nextInputFrame(t, t.next)) return done;
            t.phase -= 1.0;
        }
        const auto p = static_cast<float>(t.phase);
        out[2 * done] = t.previous[0] + (t.next[0] - t.previous[0]) * p;
        out[2 * done + 1] = t.previous[1] + (t.next[1] - t.previous[1]) * p;
        t.phase += step;
    }
    return done;
}

// A count below `frames` is how the callers learn that the stream has ended. The buffer must hold
// `frames` stereo frames whatever the stream's channel count.
std::size_t Mixer::pull(Track& t, float* out, std::size_t frames) {
    if (t.stream->rate() != kOutputRate) return pullResampled(t, out, frames);
    const std::size_t got = t.stream->read(out, frames);
    toStereo(*t.stream, out, got);
    return got;
}

// Fills the whole block even across the end of a loop: if 300 of 1024 frames come before the end,
// the stream is rewound and the other 724 follow without a gap. `frames` may not exceed the size
// render gave the scratch buffer.
void Mixer::addTrack(Track& t, float* sum, std::size_t frames) {
    std::size_t done = 0;
    bool rewound = false;
    while (done < frames && t.playing) {
        const std::size_t want = frames - done;
        const std::size_t got = pull(t, scratch_.data(), want);
        float* s = sum + done * 2;
        if (t.fade.kind == Fade::Kind::None) {
            const auto g = static_cast<float>(t.gain);
            for (std::size_t i = 0; i < got * 2; ++i) s[i] += scratch_[i] * g;
        } else {
            for (std::size_t i = 0; i < got && t.playing; ++i) {
                const double p = fadeProgress(t.fade);
                const double level = t.fade.from + (t.fade.to - t.fade.from) * p;
                // An attenuation fade replaces the track's gain, so it has to start from the
                // attenuation in force; a linear fade scales the gain instead.
                const double g = t.fade.kind == Fade::Kind::Attenuation ? attenuationGain(level) : t.gain * level;
                s[2 * i] += static_cast<float>(scratch_[2 * i] * g);
                s[2 * i + 1] += static_cast<float>(scratch_[2 * i + 1] * g);
                // The fade's last frame stops the track, and the rest of what was pulled is left
                // out of the sum.
                if (++t.fade.done >= t.fade.length) {
                    t.playing = false;
                    t.fade = {};
                }
            }
        }
        done += got;
        t.played += got;
        if (got > 0) rewound = false;
        if (got == want || !t.playing) continue;
        streamEnded(t, rewound);
    }
}

void Mixer::streamEnded(Track& t, bool& rewound) {
    // A loop starts again; a stream that gives nothing even from its start
    // ends instead of spinning.
    if (t.loop && !rewound && t.stream->rewind()) {
        // Remembered until the stream gives a frame again. An empty looping stream is thus rewound
        // once, gives nothing a second time and ends.
        rewound = true;
        t.primed = false;
        t.inputAt = t.inputFrames = 0;
        t.played = 0;
        return;
    }
    t.playing = false;
    t.ended = true;
    // The next play starts from the beginning.
}

// Frames are decoded and thrown away, going round loops as in playback, and a sound that ends
// first drops the rest of the count. The output clock does not move.
void Mixer::skip(TrackId id, std::uint64_t frames) {
    Track& t = track(id);
    // A skip may come before the first render, so the buffer is sized here too.
    scratch_.resize(kBlockFrames * 2);
    bool rewound = false;
    while (frames > 0 && t.playing && t.stream) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kBlockFrames));
        const std::size_t got = pull(t, scratch_.data(), want);
        frames -= got;
        t.played += got;
        if (got > 0) rewound = false;
        if (got == want) continue;
        streamEnded(t, rewound);
    }
}

void Mixer::render(std::int16_t* out, std::size_t frames) {
    sum_.resize(kBlockFrames * 2);
    scratch_.resize(kBlockFrames * 2);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(kBlockFrames, frames - done);
        std::fill_n(sum_.begin(), n * 2, 0.0f);
        for (Track& t : tracks_)
            if (t.playing && t.stream) addTrack(t, sum_.data(), n);
        for (std::size_t i = 0; i < n * 2; ++i) {
            // Clipped once, at the end, as the sound card's converter clips.
            const float v = std::clamp(sum_[i] * 32768.0f, -32768.0f, 32767.0f);
            out[done * 2 + i] = static_cast<std::int16_t>(std::lrint(v));
        }
        done += n;
    }
    // The clock counts silence as well: it moves on even when no track is playing.
    frame_ += frames;
}

}  // namespace velk::sound
