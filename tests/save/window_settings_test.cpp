// SPDX-License-Identifier: MIT
// window.txt: the window's scale and smoothing as the player chose them.
#include <gtest/gtest.h>

#include "engine/save/window_settings.h"

namespace velk::save {
namespace {

using platform::WindowScale;

// Checks the text form of the window settings in both directions. Fixed texts go through
// parseWindowSettings, every pairing of scale and smoothing goes through formatWindowSettings and
// back, and single names go through windowScaleFromName. The tests share no state, so their order
// does not matter.
TEST(WindowSettings, TheFileIsReadLineByLine) {
    struct Case {
        const char* text;
        WindowScale scale;
        bool smooth;
    };
    // Values must match as whole words: "2x" and "fills" give Auto, where a prefix match would
    // give Two and Fill. The row "scale auto" cannot tell a refused value from an accepted one,
    // since both end as Auto.
    const Case cases[] = {
        {"scale 2\nsmooth 1\n", WindowScale::Two, true},
        {"smooth 0\nscale fit\n", WindowScale::Fit, false},
        {"scale fill\nsmooth 1\n", WindowScale::Fill, true},
        {"scale 3\r\nsmooth 1\r\n", WindowScale::Three, true},  // written on another system
        {"  scale\t1  \nsmooth 1", WindowScale::One, true},     // blanks around, no last line end
        {"", WindowScale::Auto, false},
        {"smooth 0\n", WindowScale::Auto, false},                // no choice of scale made
        // What cannot be read keeps the default; the rest still counts.
        {"scale 4\nsmooth 1\n", WindowScale::Auto, true},
        {"scale auto\n", WindowScale::Auto, false},
        {"scale 2x\nsmooth yes\n", WindowScale::Auto, false},
        {"scale\nsmooth\n", WindowScale::Auto, false},
        {"colour 3\nscale 3\n", WindowScale::Three, false},
        {"SCALE 2\n", WindowScale::Auto, false},
        {"scale fills\n", WindowScale::Auto, false},
        {"scale 2\nscale 3\n", WindowScale::Three, false},      // the last line wins
    };
    for (const Case& c : cases) {
        const WindowSettings s = parseWindowSettings(c.text);
        EXPECT_EQ(s.scale, c.scale) << c.text;
        EXPECT_EQ(s.smooth, c.smooth) << c.text;
    }
}

TEST(WindowSettings, WhatIsWrittenReadsBackTheSame) {
    for (WindowScale scale : {WindowScale::Auto, WindowScale::One, WindowScale::Two, WindowScale::Three, WindowScale::Fit,
                              WindowScale::Fill})
        for (bool smooth : {false, true}) {
            const std::string text = formatWindowSettings({scale, smooth});
            const WindowSettings back = parseWindowSettings(text);
            EXPECT_EQ(back.scale, scale) << text;
            EXPECT_EQ(back.smooth, smooth) << text;
        }
    // The exact texts are pinned because the round trip cannot see them: a written "scale auto"
    // would also read back as Auto. Auto leaves the scale line out, while smooth is written even
    // when it is 0.
    EXPECT_EQ(formatWindowSettings({WindowScale::Fit, true}), "scale fit\nsmooth 1\n");
    EXPECT_EQ(formatWindowSettings({WindowScale::Auto, false}), "smooth 0\n");
}

TEST(WindowSettings, ScaleNamesOfTheCommandLine) {
    EXPECT_EQ(windowScaleFromName("1"), WindowScale::One);
    EXPECT_EQ(windowScaleFromName("fit"), WindowScale::Fit);
    EXPECT_EQ(windowScaleFromName("fill"), WindowScale::Fill);
    // Names match exactly, in case and length. Blanks are refused here, though the file reader
    // skips them around a value, and "auto" is no name even though Auto is a scale.
    for (const char* bad : {"", "0", "4", "auto", "Fit", "2.0", " 2", "Fill", "fil"}) EXPECT_FALSE(windowScaleFromName(bad)) << bad;
}

}  // namespace
}  // namespace velk::save
