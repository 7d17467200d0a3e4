#pragma once
// The text module's state: the text window and its layer, the waits, the
// choices and the text log.
#include "engine/text/buttons.h"
#include "engine/text/click_wait.h"
#include "engine/text/glyph_cache.h"
#include "engine/text/selection.h"
#include "engine/text/speech.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "picture/surface.h"
#include "platform/fonts.h"

namespace velk::text {

struct TextState {
    TextWindow window;
    picture::Surface layer;  // the text of the window, for recomposition
    CoverageMap coverage;    // the layer's coverage
    GlyphSurface glyph;      // the glyph being drawn, at three times its size
    GlyphCache glyphCache;   // glyphs drawn before, filtered to their size
    // The faces opened so far, by name. Like the glyph cache, not cleared by
    // the resets: what a name opens does not change while the game runs.
    platform::Fonts fonts;
    TintedBackdrop tint;     // the window's tint, for recompositions over the same scene
    WaitState waits;
    KidokuMap kidoku;
    bool stretchInstant = false;  // a click during printing makes the rest up to the next wait instant
    ChoiceList choices;
    ChoiceSettings choiceSettings;
    // The tinted screen of a menu-mode list: a choice redrawn starts from it.
    picture::Surface menuBackdrop;
    TextLog log;
    LookbackSettings lookback;
    ButtonState buttons;
    SpeechState speech;
};

}  // namespace velk::text
