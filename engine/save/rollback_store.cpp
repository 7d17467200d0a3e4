// SPDX-License-Identifier: MIT
// Tiles and blobs of the way back: sharing what did not change, compressing
// what did.
#include "engine/save/rollback_store.h"

#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/core/check.h"

namespace velk::save {

namespace {

// The fastest level: the text on a window's flat colour, which most changed
// tiles hold, packs tightly at any level, and a page's tiles take about a
// millisecond at this one.
constexpr int kLevel = 1;

// Rounded up, so a strip narrower than a tile still gets a tile of its own: a width of 640 gives
// 10 tiles, 650 gives 11.
int tilesAcross(int width) { return (width + kTileWidth - 1) / kTileWidth; }
int tilesDown(int height) { return (height + kTileHeight - 1) / kTileHeight; }

// Tile t's rectangle.
struct TileBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Tiles are numbered row by row from the top left. At 640 x 480, 10 tiles across, tile 23 starts
// at x = 3 * 64 = 192, y = 2 * 32 = 64. Tiles at the right and bottom edges are cut to the plane:
// at width 650 the last column is 10 pixels wide.
TileBox tileBox(int width, int height, int t) {
    const int across = tilesAcross(width);
    TileBox b;
    b.x = t % across * kTileWidth;
    b.y = t / across * kTileHeight;
    b.w = std::min(kTileWidth, width - b.x);
    b.h = std::min(kTileHeight, height - b.y);
    return b;
}

bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Every pixel of the tile equal to the first: each byte equals the one a
// pixel further on.
bool oneColour(std::span<const std::uint8_t> tile, std::size_t pixelBytes) {
    // The size test comes first, so the subtraction cannot wrap below zero for a tile of a single
    // pixel.
    return tile.size() <= pixelBytes || std::memcmp(tile.data(), tile.data() + pixelBytes, tile.size() - pixelBytes) == 0;
}

// Whether a kept tile holds these bytes (`flat`: of one colour).
bool holds(const TileKeep& k, std::span<const std::uint8_t> tile, bool flat, std::size_t pixelBytes) {
    // An empty `raw` marks a kept tile as flat, and only then does its `colour` count.
    if (flat) return k.raw.empty() && std::memcmp(k.colour.data(), tile.data(), pixelBytes) == 0;
    return k.raw.size() == tile.size() && std::memcmp(k.raw.data(), tile.data(), tile.size()) == 0;
}

}  // namespace

// The buffers one Packer reuses. Both compressors write to `out`, so a result must be copied out
// before the next compression. The flags record which zlib streams were set up, since only those
// may be ended.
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
// Defined after Streams because the unique_ptr needs the complete type to delete it.
Packer::~Packer() = default;

std::size_t Packer::deflateBytes(std::span<const std::uint8_t> bytes) {
    Streams& z = *z_;
    // Set up at the first use and only reset afterwards, which keeps zlib's memory from call to
    // call. A set-up that fails is tried again next time.
    if (!z.deflaterReady) z.deflaterReady = deflateInit(&z.deflater, kLevel) == Z_OK;
    // zlib counts its input in 32 bits. The 0 makes compressed() give nothing, and the caller then
    // keeps the bytes plain.
    if (!z.deflaterReady || bytes.size() > UINT32_MAX) return 0;
    deflateReset(&z.deflater);
    // With deflateBound's room a single deflate call can finish the whole stream, so there is no
    // loop for more output.
    z.out.resize(deflateBound(&z.deflater, static_cast<uLong>(bytes.size())));
    z.deflater.next_in = const_cast<Bytef*>(bytes.data());
    z.deflater.avail_in = static_cast<uInt>(bytes.size());
    z.deflater.next_out = z.out.data();
    z.deflater.avail_out = static_cast<uInt>(z.out.size());
    return deflate(&z.deflater, Z_FINISH) == Z_STREAM_END ? static_cast<std::size_t>(z.deflater.total_out) : 0;
}

std::size_t Packer::lz4Bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return 0;
    std::vector<std::uint8_t>& out = z_->out;
    const int size = static_cast<int>(bytes.size());
    out.resize(static_cast<std::size_t>(LZ4_compressBound(size)));
    const int packed = LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()),
                                            reinterpret_cast<char*>(out.data()), size, static_cast<int>(out.size()));
    return packed > 0 ? static_cast<std::size_t>(packed) : 0;
}

std::optional<std::vector<std::uint8_t>> Packer::compressed(std::span<const std::uint8_t> bytes, PackEffort effort) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t packed = effort == PackEffort::Small ? deflateBytes(bytes) : lz4Bytes(bytes);
    // A result of equal size is refused too: it would save nothing and still cost an unpacking.
    if (packed == 0 || packed >= bytes.size()) return std::nullopt;
    // An exact copy, so the blob does not carry the spare room of the shared buffer.
    return std::vector<std::uint8_t>(z_->out.begin(), z_->out.begin() + static_cast<std::ptrdiff_t>(packed));
}

BlobRef Packer::pack(std::span<const std::uint8_t> bytes, const std::shared_ptr<ByteCount>& count) {
    if (std::optional<std::vector<std::uint8_t>> small = compressed(bytes, PackEffort::Small))
        return std::make_shared<const Blob>(std::move(*small), BlobKind::Deflated, count);
    return std::make_shared<const Blob>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), BlobKind::Plain, count);
}

// The list holds the blob weakly, so one whose last checkpoint goes before packPending is freed at
// once and never compressed. packPending later rewrites the same object, so every plane sharing
// the tile gets the smaller bytes.
BlobRef Packer::packLater(std::span<const std::uint8_t> bytes, const std::shared_ptr<ByteCount>& count) {
    auto blob = std::make_shared<Blob>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), BlobKind::Plain, count);
    pending_.push_back(blob);
    return blob;
}

void Packer::packPending(PackEffort effort) {
    for (const std::weak_ptr<Blob>& w : pending_) {
        const std::shared_ptr<Blob> blob = w.lock();
        if (!blob) continue;  // its checkpoints are gone
        VELK_ASSERT(blob->kind == BlobKind::Plain);
        std::optional<std::vector<std::uint8_t>> packed = compressed(blob->bytes, effort);
        // A blob that does not shrink stays plain, and since the list is cleared below it is not
        // tried again, not even with the other effort.
        if (!packed) continue;
        // The count goes by capacity, the old taken off before the move and the new added after
        // it. A full tile of 64 x 32 x 3 = 6144 bytes that packs to 900 lowers the count by 5244,
        // if the capacities equal the sizes.
        blob->count->bytes -= blob->bytes.capacity();
        blob->bytes = std::move(*packed);
        // Must change together with the bytes: unpack() chooses its decoder by the kind alone.
        blob->kind = effort == PackEffort::Small ? BlobKind::Deflated : BlobKind::Lz4;
        blob->count->bytes += blob->bytes.capacity();
    }
    pending_.clear();
}

BlobRef Packer::fill(std::span<const std::uint8_t> pixel, const std::shared_ptr<ByteCount>& count) {
    return std::make_shared<const Blob>(std::vector<std::uint8_t>(pixel.begin(), pixel.end()), BlobKind::Fill, count);
}

bool Packer::unpack(const Blob& blob, std::vector<std::uint8_t>& out, std::size_t size) {
    // `out` has the full size even when false is returned, but its contents then mean nothing.
    out.resize(size);
    if (blob.kind == BlobKind::Plain) {
        if (blob.bytes.size() != size) return false;
        std::copy(blob.bytes.begin(), blob.bytes.end(), out.begin());
        return true;
    }
    if (blob.kind == BlobKind::Lz4) {
        const auto limit = static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE);
        if (size > limit || blob.bytes.size() > limit) return false;
        const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(blob.bytes.data()),
                                            reinterpret_cast<char*>(out.data()), static_cast<int>(blob.bytes.size()),
                                            static_cast<int>(size));
        // LZ4 returns a negative number for malformed input; a shorter result than asked for is a
        // failure as well.
        return got >= 0 && static_cast<std::size_t>(got) == size;
    }
    if (blob.kind == BlobKind::Fill) {
        const std::size_t pixel = blob.bytes.size();
        // An empty pixel would make the loop below endless, and a size that is no multiple of it
        // would let the last copy run past the end.
        if (pixel == 0 || size % pixel != 0) return false;
        for (std::size_t at = 0; at < size; at += pixel) std::memcpy(out.data() + at, blob.bytes.data(), pixel);
        return true;
    }
    // What remains is the Deflated kind.
    Streams& z = *z_;
    if (!z.inflaterReady) z.inflaterReady = inflateInit(&z.inflater) == Z_OK;
    if (!z.inflaterReady || size > UINT32_MAX || blob.bytes.size() > UINT32_MAX) return false;
    inflateReset(&z.inflater);
    z.inflater.next_in = const_cast<Bytef*>(blob.bytes.data());
    z.inflater.avail_in = static_cast<uInt>(blob.bytes.size());
    z.inflater.next_out = out.data();
    z.inflater.avail_out = static_cast<uInt>(size);
    // The stream must end and fill exactly `size` bytes. One that holds more runs out of room
    // before its end and fails too.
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

// Each tile takes the first way that fits: the blob of `last`, that of `sibling`, no blob at all
// for zeros, a fill for one colour, or a plain copy put off to packPending. `sibling` must already
// have been stored, so that its kept tiles and its references belong together.
StoredPlane storePlane(Packer& packer, const PlaneView& plane, PlaneHistory& last, const PlaneHistory* sibling,
                       const std::shared_ptr<ByteCount>& count) {
    StoredPlane out;
    if (!plane.base || plane.width <= 0 || plane.height <= 0) return out;
    VELK_ASSERT(plane.pixelBytes >= 1 && plane.pixelBytes <= static_cast<int>(TileKeep{}.colour.size()));
    out.width = plane.width;
    out.height = plane.height;
    out.pixelBytes = plane.pixelBytes;
    const auto tiles = static_cast<std::size_t>(tilesAcross(plane.width) * tilesDown(plane.height));
    out.tiles.resize(tiles);
    const auto sameShape = [&](const PlaneHistory& h) {
        const StoredPlane& p = h.stored;
        return p.width == plane.width && p.height == plane.height && p.pixelBytes == plane.pixelBytes &&
               h.tiles.size() == tiles && p.tiles.size() == tiles;
    };
    // Taken before the reset below and needed after it: the fresh TileKeeps stand for no stored
    // tile, and `last.stored` then has no tile list to share from.
    const bool lastUsable = sameShape(last);
    const bool siblingUsable = sibling && sameShape(*sibling);
    if (!lastUsable) {
        last.tiles.assign(tiles, TileKeep{});
        last.stored = StoredPlane{};
    }
    const auto pixelBytes = static_cast<std::size_t>(plane.pixelBytes);
    std::vector<std::uint8_t> tile;
    for (std::size_t t = 0; t < tiles; ++t) {
        const TileBox b = tileBox(plane.width, plane.height, static_cast<int>(t));
        const std::size_t rowBytes = static_cast<std::size_t>(b.w) * pixelBytes;
        tile.resize(rowBytes * static_cast<std::size_t>(b.h));
        // The rows are gathered without the padding of the stride, so only pixels are compared and
        // compressed.
        for (int y = 0; y < b.h; ++y)
            std::memcpy(tile.data() + static_cast<std::size_t>(y) * rowBytes,
                        plane.row(b.y + y) + static_cast<std::ptrdiff_t>(b.x) * plane.pixelBytes, rowBytes);
        const bool flat = oneColour(tile, pixelBytes);
        TileKeep& kept = last.tiles[t];
        if (lastUsable && holds(kept, tile, flat, pixelBytes)) {
            out.tiles[t] = last.stored.tiles[t];
            // The kept tile already equals this one and needs no update.
            continue;
        }
        if (siblingUsable && holds(sibling->tiles[t], tile, flat, pixelBytes)) {
            out.tiles[t] = sibling->stored.tiles[t];
        } else if (flat) {
            const std::span<const std::uint8_t> colour(tile.data(), pixelBytes);
            // Zeros leave the reference null, which loadPlane() reads back as zeros.
            if (!allZero(colour)) out.tiles[t] = Packer::fill(colour, count);
        } else {
            out.tiles[t] = packer.packLater(tile, count);
        }
        // The kept copy is renewed even when the blob came from `sibling`, as the next capture
        // compares with this plane.
        if (flat) {
            kept.raw = {};
            std::memcpy(kept.colour.data(), tile.data(), pixelBytes);
        } else {
            kept.raw.assign(tile.begin(), tile.end());
        }
    }
    // Copies references, not tiles. They keep these blobs alive for sharing even when the
    // checkpoint itself is dropped.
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
            // One damaged tile becomes zeros and the rest is still restored, so a false result can
            // come with a plane already overwritten.
            whole = false;
            tile.assign(bytes, 0);
        }
        for (int y = 0; y < b.h; ++y)
            std::memcpy(plane.row(b.y + y) + static_cast<std::ptrdiff_t>(b.x) * stored.pixelBytes,
                        tile.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return whole;
}

// The list alone, since the blobs keep their own count. Each stored plane has its own list, even
// where all its tiles are shared.
std::size_t planeOverhead(const StoredPlane& p) { return p.tiles.capacity() * sizeof(BlobRef); }

}  // namespace velk::save
