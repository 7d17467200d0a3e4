// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>

#include "archive/codecs.h"
#include "archive/codec_support.h"
#include "tests/support/files.h"

namespace velk::archive {
namespace {

using velk::testing::bitsToBytes;
using velk::testing::makeBmp;
using velk::testing::randomBytes;

std::vector<std::uint8_t> decodeAll(std::span<const std::uint8_t> in, std::size_t room) {
    std::vector<std::uint8_t> out(room);
    out.resize(decodeLzss(in, out));
    return out;
}

TEST(Lzss, WorkedLayouts) {
    struct Case {
        const char* what;
        std::string plain;
        const char* bits;
    };
    const std::vector<Case> cases = {
        // A literal, a copy of 17 from the literal's own cell 239, and a copy
        // of 2 from cell 256 = ring cell 0.
        {"run of twenty", std::string(20, 'A'), "1 01000001  0 11101111 1111  0 00000000 0000"},
        // Cells 0-238 hold spaces from the start: the nearest is 238.
        {"spaces copied from the ring", "    ", "0 11101110 0010"},
        {"literals only", "ab", "1 01100001  1 01100010"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> plain(c.plain.begin(), c.plain.end());
        const auto encoded = encodeLzss(plain);
        EXPECT_EQ(encoded, bitsToBytes(c.bits)) << c.what;
        EXPECT_EQ(decodeAll(encoded, plain.size() + 20), plain) << c.what;
    }
    EXPECT_TRUE(encodeLzss({}).empty());
}

TEST(Lzss, RoundTripsOnRandomRunsAndPictures) {
    std::vector<std::vector<std::uint8_t>> inputs;
    for (std::size_t n : {1u, 2u, 16u, 17u, 18u, 256u, 272u, 273u, 274u, 495u, 496u, 5000u, 70000u})
        inputs.push_back(randomBytes(n, static_cast<unsigned>(n)));
    // Few symbols: long matches everywhere, and the buffer shifts often.
    auto few = randomBytes(100000, 3);
    for (auto& b : few) b %= 3;
    inputs.push_back(few);
    inputs.push_back(std::vector<std::uint8_t>(4000, 0x20));
    for (int w : {1, 2, 3, 5, 640}) inputs.push_back(makeBmp(w, 37, 8, static_cast<unsigned>(w)));
    inputs.push_back(makeBmp(33, 9, 1));
    inputs.push_back(makeBmp(31, 9, 4));
    for (const auto& in : inputs) {
        const auto encoded = encodeLzss(in);
        ASSERT_EQ(decodeAll(encoded, in.size() + 20), in) << in.size();
    }
    EXPECT_LT(encodeLzss(few).size(), few.size() / 3);
}

TEST(Lzss, EndOfInputAndEndOfOutput) {
    const auto plain = makeBmp(64, 64, 8, 5);
    const auto encoded = encodeLzss(plain);

    // 8 literals take 72 bits: a stream ending on a token boundary decodes
    // the same as one with fill bits after it.
    const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    auto exact = encodeLzss(eight);
    ASSERT_EQ(exact.size(), 9u);
    auto padded = exact;
    padded.push_back(0);
    EXPECT_EQ(decodeAll(padded, 100), eight);

    // A stream cut anywhere gives a prefix of the whole output.
    for (std::size_t cut : {0u, 1u, 2u, 100u, 1001u}) {
        const auto part = decodeAll(std::span(encoded).first(cut), plain.size() + 20);
        ASSERT_LE(part.size(), plain.size());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), plain.begin())) << cut;
    }

    // The output buffer is never overrun.
    std::vector<std::uint8_t> small(100);
    EXPECT_EQ(decodeLzss(encoded, small), 100u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), plain.begin()));

    // Garbage decodes to something, within bounds.
    const auto garbage = randomBytes(5000, 9);
    std::vector<std::uint8_t> out(777);
    EXPECT_LE(decodeLzss(garbage, out), 777u);
}

TEST(Lzss, StreamVariantsReadOnlyTheStoredLength) {
    const auto plain = makeBmp(40, 30, 8, 6);
    auto encoded = encodeLzss(plain);
    const auto storedLength = static_cast<std::uint32_t>(encoded.size());
    // The next member's bytes follow in the archive.
    auto withNext = encoded;
    for (auto b : randomBytes(64, 1)) withNext.push_back(b);
    const std::string bytes(withNext.begin(), withNext.end());

    std::istringstream in(bytes);
    std::vector<std::uint8_t> memory(plain.size() + 20);
    EXPECT_EQ(decodeLzssToMemory(in, storedLength, memory), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), memory.begin()));

    std::istringstream in2(bytes);
    std::ostringstream file;
    EXPECT_TRUE(decodeLzssToFile(in2, storedLength, file, plain.size()));
    EXPECT_EQ(file.str(), std::string(plain.begin(), plain.end()));

    // The file variant stops at the member's expanded length.
    std::istringstream in3(bytes);
    std::ostringstream shorter;
    EXPECT_TRUE(decodeLzssToFile(in3, storedLength, shorter, 10));
    EXPECT_EQ(shorter.str(), std::string(plain.begin(), plain.begin() + 10));

    // A stored length beyond the stream ends quietly with what is there.
    std::istringstream in4(std::string(encoded.begin(), encoded.begin() + 50));
    std::ostringstream cut;
    EXPECT_TRUE(decodeLzssToFile(in4, 0xFFFFFFFFu, cut, plain.size()));
    EXPECT_GT(cut.str().size(), 0u);
    EXPECT_LT(cut.str().size(), plain.size());
}

TEST(Lzss, ProgressBeforeEveryFiveThousandthToken) {
    const auto plain = randomBytes(12000, 4);  // random: one literal per byte
    std::vector<std::uint64_t> seen;
    encodeLzss(plain, [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, plain.size());
        seen.push_back(done);
    });
    ASSERT_EQ(seen.size(), 3u);  // tokens 0, 5000, 10000
    EXPECT_EQ(seen[0], 273u);
    EXPECT_LE(seen[2], plain.size());
}

}  // namespace
}  // namespace velk::archive
