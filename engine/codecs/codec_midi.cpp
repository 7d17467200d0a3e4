// SPDX-License-Identifier: MIT
// MIDI through FluidSynth: the player is timed by the samples rendered, not
// by a clock of its own, so a piece lasts the same in every run.
#include <fluidsynth.h>

#include <algorithm>

#include "engine/sound/mixer.h"
#include "engine/sound/sound_stream.h"

namespace velk::sound {
namespace {

struct SettingsCloser {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthCloser {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerCloser {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// Frames rendered between two looks at the player: the end of a piece is
// found within 64 frames (1.5 ms).
constexpr std::size_t kRenderFrames = 64;

// Two seconds at the output rate.
constexpr std::size_t kLongestTailFrames = 2 * kOutputRate;

void quiet(int, const char*, void*) {}

class MidiStream final : public SoundStream {
public:
    bool open(const std::filesystem::path& file, const std::filesystem::path& soundfont) {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, quiet, nullptr);
        file_ = file;
        settings_.reset(new_fluid_settings());
        if (!settings_) return false;
        fluid_settings_setnum(settings_.get(), "synth.sample-rate", kOutputRate);
        fluid_settings_setstr(settings_.get(), "player.timing-source", "sample");
        // Only the samples a piece uses are read from the (large) soundfont.
        fluid_settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings_.get(), "synth.threadsafe-api", 0);
        synth_.reset(new_fluid_synth(settings_.get()));
        if (!synth_) return false;
        if (fluid_synth_sfload(synth_.get(), soundfont.c_str(), 1) == FLUID_FAILED) return false;
        return start();
    }

    int rate() const override { return kOutputRate; }
    int channels() const override { return 2; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames && !ended()) {
            const std::size_t n = std::min(kRenderFrames, frames - done);
            float* o = out + done * 2;
            fluid_synth_write_float(synth_.get(), static_cast<int>(n), o, 0, 2, o, 1, 2);
            done += n;
            if (fluid_player_get_current_tick(player_.get()) >= fluid_player_get_total_ticks(player_.get()))
                tailFrames_ += n;
        }
        return done;
    }

    bool rewind() override {
        fluid_synth_system_reset(synth_.get());
        return start();
    }

private:
    // The piece ends after its last event, once its notes have died away
    // (at most two seconds of release).
    bool ended() const {
        if (fluid_player_get_status(player_.get()) != FLUID_PLAYER_PLAYING) return true;
        if (tailFrames_ == 0) return false;
        return fluid_synth_get_active_voice_count(synth_.get()) == 0 || tailFrames_ >= kLongestTailFrames;
    }

    bool start() {
        tailFrames_ = 0;
        player_.reset();
        player_.reset(new_fluid_player(synth_.get()));
        if (!player_) return false;
        if (fluid_player_add(player_.get(), file_.c_str()) != FLUID_OK) return false;
        if (fluid_player_play(player_.get()) != FLUID_OK) return false;
        return fluid_player_get_status(player_.get()) == FLUID_PLAYER_PLAYING;
    }

    std::filesystem::path file_;
    std::unique_ptr<fluid_settings_t, SettingsCloser> settings_;
    std::unique_ptr<fluid_synth_t, SynthCloser> synth_;
    std::unique_ptr<fluid_player_t, PlayerCloser> player_;
    std::size_t tailFrames_ = 0;
};

}  // namespace

std::unique_ptr<SoundStream> openMidi(const std::filesystem::path& file, const std::filesystem::path& soundfont) {
    auto s = std::make_unique<MidiStream>();
    if (!s->open(file, soundfont)) return nullptr;
    return s;
}

}  // namespace velk::sound
