// SPDX-License-Identifier: MIT
// Tiles and blobs of the way back: sharing what did not change, deflating
// what did.
#include "engine/save/rollback_store.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/core/check.h"

namespace velk::save {

namespace {

// The fastest level: a checkpoint is taken while the player waits, and the
// text on a window's flat colour, which most changed tiles hold, packs
// tightly at any level.
constexpr int kLevel = 1;

int tilesAcross(int width) { return (width + kTileWidth - 1) / kTileWidth; }
int tilesDown(int height) { return (height + kTileHeight - 1) / kTileHeight; }

// Tile t's rectangle.
struct TileBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

TileBox tileBox(int width, int height, int t) {
    const int across = tilesAcross(width);
    TileBox b;
    b.x = t % across * kTileWidth;
    b.y = t / across * kTileHeight;
    b.w = std::min(kTileWidth, width - b.x);
    b.h = std::min(kTileHeight, height - b.y);
    return b;
}

// Where tile t starts in a plane history's raw bytes: the tiles one after
// the other, each its rows one after the other.
std::size_t rawOffset(int width, int height, int pixelBytes, int t) {
    std::size_t at = 0;
    for (int i = 0; i < t; ++i) {
        const TileBox b = tileBox(width, height, i);
        at += static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) * static_cast<std::size_t>(pixelBytes);
    }
    return at;
}

bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

struct Packer::Streams {
    z_stream deflater{};
    z_stream inflater{};
    bool deflaterReady = false;
    bool inflaterReady = false;
    std::vector<std::uint8_t> out;
    ~Streams() {
        if (deflaterReady) deflateEnd(&deflater);
        if (inflaterReady) inflateEnd(&inflater);
    }
};

Packer::Packer() : z_(std::make_unique<Streams>()) {}
Packer::~Packer() = default;

BlobRef Packer::pack(std::span<const std::uint8_t> bytes, const std::shared_ptr<ByteCount>& count) {
    Streams& z = *z_;
    if (!z.deflaterReady) z.deflaterReady = deflateInit(&z.deflater, kLevel) == Z_OK;
    bool packed = false;
    if (z.deflaterReady && !bytes.empty() && bytes.size() <= UINT32_MAX) {
        deflateReset(&z.deflater);
        z.out.resize(deflateBound(&z.deflater, static_cast<uLong>(bytes.size())));
        z.deflater.next_in = const_cast<Bytef*>(bytes.data());
        z.deflater.avail_in = static_cast<uInt>(bytes.size());
        z.deflater.next_out = z.out.data();
        z.deflater.avail_out = static_cast<uInt>(z.out.size());
        packed = deflate(&z.deflater, Z_FINISH) == Z_STREAM_END && z.deflater.total_out < bytes.size();
    }
    if (!packed) return std::make_shared<const Blob>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false, count);
    return std::make_shared<const Blob>(std::vector<std::uint8_t>(z.out.begin(), z.out.begin() + static_cast<std::ptrdiff_t>(z.deflater.total_out)),
                                        true, count);
}

bool Packer::unpack(const Blob& blob, std::vector<std::uint8_t>& out, std::size_t size) {
    out.resize(size);
    if (!blob.compressed) {
        if (blob.bytes.size() != size) return false;
        std::copy(blob.bytes.begin(), blob.bytes.end(), out.begin());
        return true;
    }
    Streams& z = *z_;
    if (!z.inflaterReady) z.inflaterReady = inflateInit(&z.inflater) == Z_OK;
    if (!z.inflaterReady || size > UINT32_MAX || blob.bytes.size() > UINT32_MAX) return false;
    inflateReset(&z.inflater);
    z.inflater.next_in = const_cast<Bytef*>(blob.bytes.data());
    z.inflater.avail_in = static_cast<uInt>(blob.bytes.size());
    z.inflater.next_out = out.data();
    z.inflater.avail_out = static_cast<uInt>(size);
    return inflate(&z.inflater, Z_FINISH) == Z_STREAM_END && z.inflater.total_out == size;
}

PlaneView viewOf(const picture::Surface& s) {
    if (s.empty() || s.bitCount != 24) return {};
    return bottomUpPlane<const std::uint8_t>(s.bits.data(), s.width, s.height, 3, s.stride);
}

MutablePlane planeOf(picture::Surface& s) {
    if (s.empty() || s.bitCount != 24) return {};
    return bottomUpPlane<std::uint8_t>(s.bits.data(), s.width, s.height, 3, s.stride);
}

StoredPlane storePlane(Packer& packer, const PlaneView& plane, PlaneHistory& last, const PlaneHistory* sibling,
                       const std::shared_ptr<ByteCount>& count) {
    StoredPlane out;
    if (!plane.base || plane.width <= 0 || plane.height <= 0) return out;
    out.width = plane.width;
    out.height = plane.height;
    out.pixelBytes = plane.pixelBytes;
    const int tiles = tilesAcross(plane.width) * tilesDown(plane.height);
    out.tiles.resize(static_cast<std::size_t>(tiles));
    const std::size_t total = rawOffset(plane.width, plane.height, plane.pixelBytes, tiles);
    const auto sameShape = [&](const StoredPlane& p) {
        return p.width == plane.width && p.height == plane.height && p.pixelBytes == plane.pixelBytes;
    };
    const bool lastUsable = sameShape(last.stored) && last.raw.size() == total;
    const bool siblingUsable = sibling && sameShape(sibling->stored) && sibling->raw.size() == total;
    if (!lastUsable) {
        last.raw.assign(total, 0);
        last.stored = StoredPlane{};
    }
    std::vector<std::uint8_t> tile;
    std::size_t at = 0;
    for (int t = 0; t < tiles; ++t) {
        const TileBox b = tileBox(plane.width, plane.height, t);
        const std::size_t rowBytes = static_cast<std::size_t>(b.w) * static_cast<std::size_t>(plane.pixelBytes);
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(b.h);
        tile.resize(bytes);
        for (int y = 0; y < b.h; ++y)
            std::memcpy(tile.data() + static_cast<std::size_t>(y) * rowBytes,
                        plane.row(b.y + y) + static_cast<std::ptrdiff_t>(b.x) * plane.pixelBytes, rowBytes);
        const auto ti = static_cast<std::size_t>(t);
        std::uint8_t* kept = last.raw.data() + at;
        if (lastUsable && std::memcmp(kept, tile.data(), bytes) == 0) {
            out.tiles[ti] = last.stored.tiles[ti];
        } else if (siblingUsable && std::memcmp(sibling->raw.data() + at, tile.data(), bytes) == 0) {
            out.tiles[ti] = sibling->stored.tiles[ti];
        } else if (!allZero(tile)) {
            out.tiles[ti] = packer.pack(tile, count);
        }
        std::memcpy(kept, tile.data(), bytes);
        at += bytes;
    }
    last.stored = out;
    return out;
}

bool loadPlane(Packer& packer, const StoredPlane& stored, const MutablePlane& plane) {
    if (!stored.present() || !plane.base || stored.width != plane.width || stored.height != plane.height ||
        stored.pixelBytes != plane.pixelBytes)
        return false;
    const int tiles = tilesAcross(stored.width) * tilesDown(stored.height);
    VELK_ASSERT(stored.tiles.size() == static_cast<std::size_t>(tiles));
    std::vector<std::uint8_t> tile;
    bool whole = true;
    for (int t = 0; t < tiles; ++t) {
        const TileBox b = tileBox(stored.width, stored.height, t);
        const std::size_t rowBytes = static_cast<std::size_t>(b.w) * static_cast<std::size_t>(stored.pixelBytes);
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(b.h);
        const BlobRef& ref = stored.tiles[static_cast<std::size_t>(t)];
        if (!ref) {
            tile.assign(bytes, 0);
        } else if (!packer.unpack(*ref, tile, bytes)) {
            whole = false;
            tile.assign(bytes, 0);
        }
        for (int y = 0; y < b.h; ++y)
            std::memcpy(plane.row(b.y + y) + static_cast<std::ptrdiff_t>(b.x) * stored.pixelBytes,
                        tile.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return whole;
}

std::size_t planeOverhead(const StoredPlane& p) { return p.tiles.capacity() * sizeof(BlobRef); }

}  // namespace velk::save
