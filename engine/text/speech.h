// SPDX-License-Identifier: MIT
#pragma once
#include "engine/core/text_state.h"
// Self-voicing: the game read aloud for a player who cannot see it. What
// the printer draws is said when it stops (a wait, or the end of the text
// segment); a selection says the choice under the highlight. A voice of the
// game's own takes precedence: text printed while one started is not said.
// A click or a skip cuts what is being said.
#include <string>
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::text {

// A unit the printer drew.
void notePrinted(Engine& e, std::string_view unit);
// The printer stops: what it drew is said (unless a voice says it, or the
// player skips).
void sayPrinted(Engine& e);
// A voice of the game started.
void noteVoice(Engine& e);
// Says a text at once, after what is being said.
void say(Engine& e, std::string_view cp932);
// Cuts what is being said.
void hush(Engine& e);
// The menu item and --self-voicing.
void setSelfVoicing(Engine& e, bool on);

}  // namespace velk::text
