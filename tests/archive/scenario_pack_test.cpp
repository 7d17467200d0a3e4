// SPDX-License-Identifier: MIT
#include "archive/scenario_pack.h"

#include <gtest/gtest.h>

#include "archive/scenario_keys.h"

namespace velk::archive {
namespace {

// Checks how scenario bytes become text: the line ends and end mark of text-mode reading, and a
// scrambled pack turned back into plain text.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ScenarioPack, TextModeReading) {
    struct Case {
        std::string_view file, text;
    };
    // Only a return directly before a newline is dropped. The literal is split after \x1a because
    // the next letters would be read as more hex digits.
    for (const Case& c : {Case{"a\r\nb\r\n", "a\nb\n"}, Case{"a\rb\r", "a\rb\r"}, Case{"x\r\r\ny", "x\r\ny"},
                          Case{"end\x1a" "after", "end"}, Case{"", ""}, Case{"\r", "\r"}}) {
        EXPECT_EQ(textModeContent(bytes(c.file)), c.text) << c.file;
    }
}

TEST(ScenarioPack, ScrambleAndUnpack) {
    auto packed = bytes("*start\n\x82\xa0\n");
    scrambleScenario(packed);
    EXPECT_EQ(packed[0], '*' ^ kScenarioKey);
    // The closing newline is added even where the text already ends in one.
    EXPECT_EQ(unpackScenario(packed), "*start\n\x82\xa0\n\n");
    EXPECT_EQ(unpackScenario({}), "\n");  // an empty packed file is one empty line
}

}  // namespace
}  // namespace velk::archive
