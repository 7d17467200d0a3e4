// SPDX-License-Identifier: MIT
#include "engine/text/speech.h"

#include <utility>

#include "engine/core/menu_resource.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "engine/core/player_input.h"

namespace velk::text {
namespace {

// Gathers drawn units while self-voicing is on and hands them to the backend as one text when the
// printer stops. The gathered text, the voiced flag and the speaking flag share one SpeechState,
// which say, hush and sayPrinted update between them.
bool on(const Engine& e) { return e.input.selfVoicing; }

}  // namespace

void notePrinted(Engine& e, std::string_view unit) {
    if (on(e)) e.text.speech.printed.append(unit);
}

void sayPrinted(Engine& e) {
    SpeechState& s = e.text.speech;
    // Text and voiced flag are taken before any return, so what a voice covered or a skip dropped
    // is not said at the next stop.
    std::string words = std::exchange(s.printed, {});
    const bool voiced = std::exchange(s.voiced, false);
    if (!on(e) || words.empty() || voiced) return;
    if (e.input.skipMode) {
        hush(e);
        return;
    }
    say(e, words);
}

void noteVoice(Engine& e) {
    if (on(e)) e.text.speech.voiced = true;
}

void say(Engine& e, std::string_view cp932) {
    if (!on(e)) return;
    if (cp932.empty()) return;
    shell::traceCp932(e, "speak", cp932);
    e.text.speech.speaking = true;
    if (e.backend) e.backend->speak(cp932);
}

void hush(Engine& e) {
    SpeechState& s = e.text.speech;
    if (!s.speaking) return;
    s.speaking = false;
    shell::trace(e, "hush", "");
    if (e.backend) e.backend->stopSpeaking();
}

void setSelfVoicing(Engine& e, bool enable) {
    // Must come before the reset below: hush acts only while the speaking flag is set, and the
    // reset clears it.
    if (!enable) hush(e);
    input::setSelfVoicing(e, enable);
    e.text.speech = {};
    shell::setMenuChecked(e, resources::kMenuSelfVoicing, enable);
}

}  // namespace velk::text
