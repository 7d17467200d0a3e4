// SPDX-License-Identifier: MIT
#pragma once
#include "engine/core/rollback_state.h"
#include "engine/core/sound_state.h"
// The sound modules' face to the rest of the engine: what the waits, the
// menus, the save files and the window procedure ask of them.
#include <array>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace velk {
struct Engine;
}

namespace velk::sound {

// Every module reset of a boot and of a run.
void resetSoundBoot(Engine& e);
void resetSoundRun(Engine& e);

// Stops everything that sounds (music, wave, channels, CD, compressed music),
// without fades. `all`: also the looping wave and looping channels.
void stopAllSounds(Engine& e, bool all = true);
// The end of the process: every sound stopped, --audio-out completed.
void shutdownSound(Engine& e);
// True while a wave started without looping is still playing.
bool isWavePlaying(Engine& e);
// What sounds now (started, and neither stopped nor at its end), for the
// author's view of the game.
struct Sounding {
    bool music = false;
    bool wave = false;
    bool cd = false;
    bool compressed = false;
    // Each channel's sound as the scenario named it; empty: silent.
    std::array<std::string, kChannelCount> channels;
};
Sounding soundingNow(Engine& e);
// The voice channel (0) as the auto mode's wait sees it: true when it holds
// no voice that is still to end. A voice that ended is emptied here.
bool voiceChannelDone(Engine& e);
// A left click that the waits take: it stops a voice of the v shorthand.
void stopVoiceOnClick(Engine& e);
// A sound of the interface (click, selection, menu, button sounds).
void playSystemSound(Engine& e, const std::string& name, bool loop);
// The loop checks of the 100 ms timer.
void pollSoundLoops(Engine& e);
// Plays again what the save-file fields of SoundState name (a load's step).
void restartSavedSounds(Engine& e);
// What plays now that a checkpoint keeps: the music, the CD track and the
// compressed music, and the wave and the channels that loop, each with how
// far it has played.
std::vector<save::PlayingSound> playingSounds(Engine& e);
// Back to what played at a checkpoint, whose save-file fields of SoundState
// are already back: a sound that still plays as it did there goes on; the
// others stop, and each the checkpoint kept starts again where it was. A
// sound that played once and is not kept (a voice, an effect) stops.
void restorePlayingSounds(Engine& e, const std::vector<save::PlayingSound>& sounds);
// The attenuations applied to what plays.
void applyAttenuations(Engine& e);
// The menu's CD switch changed (e.input.cdOn).
void cdSwitchChanged(Engine& e);
// Mixes the sound up to the engine's clock (and feeds the device and
// --audio-out). The shell calls it as time passes; every sound command calls
// it first, so that what it changes starts at its engine time.
void advanceSound(Engine& e);

// The two settings dialogs of the menu bar.
// A movie's sound, decoded from the movie's own file; nothing when it has
// none. An MPEG movie takes the compressed music's place (the piece stops)
// and plays at the music attenuation; an AVI movie plays at its own level.
void playMovieSound(Engine& e, const std::filesystem::path& file, bool mpeg);
void stopMovieSound(Engine& e);

void openVolumeDialog(Engine& e);
void openCdDriveDialog(Engine& e);

}  // namespace velk::sound
