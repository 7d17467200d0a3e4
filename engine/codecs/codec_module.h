// SPDX-License-Identifier: MIT
#pragma once
// The entry points of the codec module (a shared object loaded on the first
// sound or movie that needs FFmpeg or FluidSynth), with C names so that the
// engine finds them with dlsym. Exceptions never cross the module's border;
// what the module makes is handed over as a raw pointer and owned by the
// engine's side from then on.
#include <cstddef>

#include "engine/sound/sound_stream.h"
#include "engine/video/movie_decoder.h"

extern "C" {

// A sampled sound, or nothing.
using VelkoraOpenSampledFn = velk::sound::SoundStream* (*)(const char* file);

// A MIDI piece rendered with the soundfont, or nothing.
using VelkoraOpenMidiFn = velk::sound::SoundStream* (*)(const char* file, const char* soundfont);

// A movie drawn at the screen's size, or nothing; then `failedAt` receives
// the step that failed (an `OpenStep`) and `reason` (of `reasonSize` bytes)
// why.
using VelkoraOpenMovieFn = velk::video::MovieDecoder* (*)(const char* file, int screenWidth, int screenHeight,
                                                          int* failedAt, char* reason, std::size_t reasonSize);
}
