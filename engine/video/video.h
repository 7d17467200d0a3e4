// SPDX-License-Identifier: MIT
#pragma once
// Full-window movies: avi, mpegplay and mpegplay2. A movie blocks the
// scenario until it ends or, when the scenario allows it, until the player
// clicks; the window keeps handling its messages meanwhile.
#include <span>
#include <string>

#include "engine/core/command_entry.h"
#include "engine/core/video_state.h"

namespace velk {
struct Engine;
}

namespace velk::video {

void resetVideoBoot(Engine& e);
void resetVideoRun(Engine& e);

// Both play the named movie to its end or, when skippable, to the player's
// click. playAvi stops the engine with "AVI Error N" when a step of opening
// the movie fails; playMpeg returns 0 then, 1 after playing.
void playAvi(Engine& e, const std::string& name, bool skippable);
int playMpeg(Engine& e, const std::string& name, bool skippable);

// Removes the file of a movie taken from an archive, if one is left.
void removeTemporaryMovie(Engine& e);

std::span<const script::CommandEntry> videoCommands();

}  // namespace velk::video
