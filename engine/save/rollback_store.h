// SPDX-License-Identifier: MIT
#pragma once
// How the way back keeps pictures and bytes small: planes cut into tiles
// that are shared while they stay the same and compressed when they change,
// and blobs of serialised state compressed as a whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/rollback_state.h"

namespace velk::save {

// 64 x 32 pixels: a line of text (28 pixels at the usual pitch) changes one
// or two rows of tiles, and a 640 x 480 screen is 150 tiles.
inline constexpr int kTileWidth = 64;
inline constexpr int kTileHeight = 32;

// A plane's bytes: rows of width x pixelBytes, row y (from the top) at
// base + y x rowStep (negative for the pictures kept bottom-up).
template <class Byte>
struct Plane {
    Byte* base = nullptr;
    int width = 0;
    int height = 0;
    int pixelBytes = 3;
    std::ptrdiff_t rowStep = 0;
    Byte* row(int y) const { return base + static_cast<std::ptrdiff_t>(y) * rowStep; }
};
using PlaneView = Plane<const std::uint8_t>;
using MutablePlane = Plane<std::uint8_t>;

// The rows of a picture kept bottom-up (the last row first in memory), as
// the screens and the text's coverage are, read top to bottom; empty without
// bytes.
template <class Byte>
Plane<Byte> bottomUpPlane(Byte* bits, int width, int height, int pixelBytes, std::ptrdiff_t stride) {
    Plane<Byte> v;
    if (bits == nullptr || height <= 0) return v;
    v.base = bits + static_cast<std::ptrdiff_t>(height - 1) * stride;
    v.width = width;
    v.height = height;
    v.pixelBytes = pixelBytes;
    v.rowStep = -stride;
    return v;
}

// The bytes of a 24-bit picture, to store and to write back.
PlaneView viewOf(const picture::Surface& s);
MutablePlane planeOf(picture::Surface& s);

// How hard a compressing tries: zlib's deflate packs pictures and text about
// a third smaller than LZ4 and takes about four times as long. The wait's
// idle time, while the player reads, can afford the smaller; a checkpoint
// that finds the one before still uncompressed (the clicks came at once) or
// a history over its budget takes the quicker.
enum class PackEffort : std::uint8_t { Quick, Small };

// Compresses and restores with buffers kept from one use to the next.
class Packer {
public:
    Packer();
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;
    // The bytes compressed (the smaller way), or kept as they are when that
    // is no smaller.
    BlobRef pack(std::span<const std::uint8_t> bytes, const std::shared_ptr<ByteCount>& count);
    // A tile of one colour: the pixel, repeated when it is unpacked.
    static BlobRef fill(std::span<const std::uint8_t> pixel, const std::shared_ptr<ByteCount>& count);
    // The bytes kept as they are for now and compressed by packPending:
    // a checkpoint taken as a wait begins costs its copy, and the
    // compressing waits until the engine has time (the text already shown).
    BlobRef packLater(std::span<const std::uint8_t> bytes, const std::shared_ptr<ByteCount>& count);
    // Compresses every blob put off that is still kept.
    void packPending(PackEffort effort);
    // The bytes of a blob as they were; false when they cannot be had.
    bool unpack(const Blob& blob, std::vector<std::uint8_t>& out, std::size_t size);

private:
    struct Streams;
    std::unique_ptr<Streams> z_;
    std::vector<std::weak_ptr<Blob>> pending_;
    // The bytes compressed the given way; nothing when that is no smaller.
    std::optional<std::vector<std::uint8_t>> compressed(std::span<const std::uint8_t> bytes, PackEffort effort);
    // Compress into the streams' buffer: the length, 0 when they cannot.
    std::size_t deflateBytes(std::span<const std::uint8_t> bytes);
    std::size_t lz4Bytes(std::span<const std::uint8_t> bytes);
};

// Stores the plane, sharing every tile equal to the one at its place in
// `last` (the plane stored before) or, failing that, in `sibling` (another
// plane of the same capture); `last` then holds this plane.
StoredPlane storePlane(Packer& packer, const PlaneView& plane, PlaneHistory& last, const PlaneHistory* sibling,
                       const std::shared_ptr<ByteCount>& count);
// Writes a stored plane back; false when the sizes differ or a tile is
// damaged (nothing is written then only for the sizes).
bool loadPlane(Packer& packer, const StoredPlane& stored, const MutablePlane& plane);

// The bytes a plane's tile list takes besides the tiles.
std::size_t planeOverhead(const StoredPlane& p);

}  // namespace velk::save
