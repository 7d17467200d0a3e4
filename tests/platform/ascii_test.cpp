// SPDX-License-Identifier: MIT
// The ASCII fold: only A-Z change, byte for byte or with cp932's two-byte
// characters kept whole, and the comparison that ignores the case.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii.h"

using namespace velk::platform;

namespace {

// Runs a table of inputs through both string folds, walks all 256 byte values to hold the two
// overloads of foldAscii to one answer, and ends with a table of pairs for the comparison. Both
// folds read the same inputs, so a row with two different results shows a trail byte at work.
TEST(AsciiFold, OnlyCapitalsChangeAndTrailBytesOnlyInTheByteFold) {
    struct Case {
        const char* what;
        std::string_view in;
        std::string_view bytes;  // foldAsciiBytes
        std::string_view cp932;  // foldAsciiCp932
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\x9FA"
    // would be one escape, not the byte 0x9F and an A.
    const Case cases[] = {
        {"letters and digits", "AZaz09_", "azaz09_", "azaz09_"},
        {"the neighbours of A-Z and a-z", "@[`{", "@[`{", "@[`{"},
        {"high bytes with a capital's low bits", "\xC1\xDA", "\xC1\xDA", "\xC1\xDA"},
        {"a capital as trail byte", "\x83\x41.WAV", "\x83\x61.wav", "\x83\x41.wav"},
        {"each lead range at both ends", "\x81Z\x9F" "A\xE0" "B\xFC" "C", "\x81z\x9F" "a\xE0" "b\xFC" "c",
         "\x81Z\x9F" "A\xE0" "B\xFC" "C"},
        {"bytes just outside the lead ranges", "\x80" "A\xA0" "A\xFD" "A", "\x80" "a\xA0" "a\xFD" "a",
         "\x80" "a\xA0" "a\xFD" "a"},
        {"a lead byte last", "A\x83", "a\x83", "a\x83"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldAsciiBytes(c.in), c.bytes) << c.what;
        EXPECT_EQ(foldAsciiCp932(c.in), c.cp932) << c.what;
    }
}

TEST(AsciiFold, TheByteAndTheCharFoldAgreeOnEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        // Where char is signed, 0xC1 comes back from the char overload as -63; the cast makes it
        // 193 again, so the two can be compared.
        EXPECT_EQ(foldAscii(byte), static_cast<std::uint8_t>(foldAscii(static_cast<char>(byte)))) << b;
    }
}

TEST(AsciiFold, EqualFoldedIgnoresOnlyTheCaseOfLetters) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // "@" and "`" (0x40 and 0x60) differ by bit 0x20, just as "A" and "a" do, so a comparison that
    // dropped this bit from every byte would wrongly match them.
    const Case cases[] = {
        {"OffScreen", "offscreen", true}, {"dummy", "dummy2", false}, {"", "", true},
        {"@", "`", false},                {"[", "{", false},          {"\x83\x41", "\x83\x61", true},
        {"\xC1", "\xE1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(equalFoldedAscii(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
