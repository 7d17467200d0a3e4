// SPDX-License-Identifier: MIT
// The web build converts cp932 with tables instead of iconv; both must give
// the same text for every input, or a game's names, messages and trace
// would differ between the builds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/encoding.h"

// The table converter's functions (platform/encoding.cpp built with
// VELK_CP932_TABLES and its namespace renamed).
namespace velk_tables::platform {
std::string cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);
struct Cp932Conversion {
    std::string text;
    std::optional<std::size_t> failedAt;
};
Cp932Conversion convertUtf8ToCp932(std::string_view utf8);
std::string sj(std::string_view utf8);
}  // namespace velk_tables::platform

namespace {

namespace desk = velk::platform;
namespace web = velk_tables::platform;

// Each input through every function of both converters.
void expectSameConversions(std::string_view in) {
    SCOPED_TRACE(::testing::PrintToString(std::string(in)));
    ASSERT_EQ(desk::cp932ToUtf8(in), web::cp932ToUtf8(in));
    ASSERT_EQ(desk::utf8ToCp932(in), web::utf8ToCp932(in));
    const desk::Cp932Conversion d = desk::convertUtf8ToCp932(in);
    const web::Cp932Conversion w = web::convertUtf8ToCp932(in);
    ASSERT_EQ(d.failedAt, w.failedAt);
    if (!d.failedAt) {
        ASSERT_EQ(d.text, w.text);
    }
    ASSERT_EQ(desk::sj(in), web::sj(in));
}

std::string utf8Of(char32_t c) {
    std::string s;
    desk::appendUtf8(s, c);
    return s;
}

TEST(Cp932Tables, EveryByteAndBytePairDecodesAsIconvDecodes) {
    for (int lead = 0x80; lead < 0x100; ++lead) {
        const char l = static_cast<char>(lead);
        // Alone, at the end of a text (a cut two-byte character), and before
        // every byte.
        expectSameConversions(std::string(1, l));
        expectSameConversions(std::string("a") + l);
        for (int trail = 0; trail < 0x100; ++trail) {
            const std::string pair{l, static_cast<char>(trail)};
            ASSERT_EQ(desk::cp932ToUtf8(pair), web::cp932ToUtf8(pair)) << std::hex << lead << ' ' << trail;
        }
    }
}

TEST(Cp932Tables, EveryCodePointEncodesAsIconvEncodes) {
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string in = utf8Of(c);
        ASSERT_EQ(desk::utf8ToCp932(in), web::utf8ToCp932(in)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(desk::sj(in), web::sj(in)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Cp932Tables, MalformedTextFailsWhereIconvFails) {
    // UTF-8 that a strict reader refuses, and cp932 that breaks off, inside
    // and at the end of a text.
    const std::string_view cases[] = {
        "\x80",                  // a continuation byte alone
        "ab\xC3",                // a two-byte form cut at the end
        "\xC3x",                 // ... followed by ASCII
        "\xC0\xAF",              // overlong slash
        "\xE0\x80\xAF",          // overlong, three bytes
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // past U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five bytes
        "\xE3\x81",              // hiragana cut short
        "\xE3\x81\x82\xE3",      // a good character, then a cut one
        "\x82\xA0\x82",          // cp932: a character, then a lead byte alone
        "\x81\n\x82\xA0",        // cp932: a lead byte before a line break
        "\xFD\xFE\xFF\xA0\x80",  // cp932: bytes that are no character
        "\xF0\x40\xF9\xFC",      // cp932: the user area
        "\x87\x40\xED\x40\xFA\x40",  // cp932: NEC and IBM characters
        "\xEF\xBB\xBF\xE2\x80\xBE\xC2\xA5\xEF\xBD\x9E\xE3\x80\x9C",  // BOM, overline, yen, two tildes
    };
    for (std::string_view in : cases) expectSameConversions(in);
}

}  // namespace
