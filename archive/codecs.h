// SPDX-License-Identifier: MIT
#pragma once
// The two codecs of archive members: LZSS over a 256-byte ring (bitmaps with a
// palette, whole files) and SPB, a delta codec for 24-bit pictures. Every
// decoder is bounded by its input length and by its output.
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "picture/surface.h"

namespace velk::archive {

// --- LZSS -------------------------------------------------------------------

// Decodes `in` into `out`; stops at the end of the input, at a token the input
// cuts off, or when `out` is full. The number of bytes written.
std::size_t decodeLzss(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// Decodes the member at the stream's position, reading at most
// `storedLength` bytes, into `out` (the image loader gives the expanded
// length plus 20 bytes). The number of bytes written.
std::size_t decodeLzssToMemory(std::istream& in, std::uint32_t storedLength, std::span<std::uint8_t> out);

// The same into a stream, writing at most `maxOutput` bytes (the member's
// expanded length). False when the output could not be written.
bool decodeLzssToFile(std::istream& in, std::uint32_t storedLength, std::ostream& out, std::uint64_t maxOutput);

// The most bytes `storedBytes` of LZSS can expand to. A token is a literal
// (1 flag bit + 8 bits: one byte) or a match (1 flag bit + 8 bits of ring
// position + 4 bits of length: 13 bits for at most 17 bytes). Matches give
// the most per bit, so n bytes (8n bits) give at most floor(8n / 13)
// matches of 17 bytes, and the fewer than 13 bits left one literal more.
constexpr std::uint64_t lzssLargestExpansion(std::uint64_t storedBytes) { return storedBytes * 8 / 13 * 17 + 1; }

// Members are written out through a buffer of at most this many bytes. The
// size a table claims is not what the archive holds: a buffer of that size
// (or of 1 MiB) cleared for every tiny member of a hostile table costs more
// than the member; 64 KiB already makes each write a large one.
inline constexpr std::uint64_t kExtractChunkBytes = 64 * 1024;

// Called before every 5000th token with the input bytes read so far.
using LzssProgress = std::function<void(std::uint64_t bytesRead, std::uint64_t totalBytes)>;

// The packer's LZSS stream of `in`: nearest longest match in a 239-byte
// window, matches of 2 to 17 bytes.
std::vector<std::uint8_t> encodeLzss(std::span<const std::uint8_t> in, const LzssProgress& progress = {});

// --- SPB --------------------------------------------------------------------

// The shortest SPB stream of a width x height picture. After the 32-bit
// header each of the three planes holds its 8-bit first value and one group
// per four scan positions; the cheapest group is its 3-bit header alone (four
// repeats of the value before). So no stream is shorter than
// 32 + 3 * (8 + 3 * groups) bits: at least 9 bits per four pixels, 2.25 bits
// a pixel. A picture in flat colour is written in exactly this length.
std::uint64_t spbLeastBytes(int width, int height);

// Decodes an SPB stream into a 24-bit bitmap. Past the end of the input every
// bit reads as 1. A picture of no size, one beyond the picture budget, or a
// stream shorter than spbLeastBytes of its size leaves the bitmap empty and
// gives false; nothing is allocated before those checks.
bool decodeSpb(std::span<const std::uint8_t> in, picture::DibBitmap& target);
// From the stream's position, reading at most `limit` bytes (fewer when the
// stream ends sooner: the length check counts only the bytes there).
bool decodeSpb(std::istream& in, std::uint64_t limit, picture::DibBitmap& target);
// A loose .spb file (cp932 name); false and an empty bitmap when it is missing.
bool loadSpbFile(platform::GameFiles& files, std::string_view cp932Path, picture::DibBitmap& target);

// The SPB stream of a 24-bit picture (width and height at most 65535). An
// empty result when the picture cannot be written as SPB.
std::vector<std::uint8_t> encodeSpb(const platform::PictureView& picture);

}  // namespace velk::archive
