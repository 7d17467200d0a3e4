// SPDX-License-Identifier: MIT
// MIDI where FluidSynth is not built (the web build): every piece is silent,
// as on a desktop without a soundfont. The engine traces and times MIDI
// commands as everywhere; only the sound is missing.
#include "engine/sound/sound_stream.h"

namespace velk::sound {

std::unique_ptr<SoundStream> openMidi(const std::filesystem::path&, const std::filesystem::path&) { return nullptr; }

}  // namespace velk::sound
