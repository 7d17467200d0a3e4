// SPDX-License-Identifier: MIT
// The way back's tiles: a plane stored and written back is the same bytes,
// whatever its size and its pixel's bytes, through tiles of one colour and
// of many, unchanged, changed and taken from a sibling plane; unchanged
// tiles are shared, not stored again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/save/rollback_store.h"

using namespace velk::save;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    int pixelBytes = 3;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h, int pb) : width(w), height(h), pixelBytes(pb), bytes(static_cast<std::size_t>(w * h * pb)) {}
    std::uint8_t* at(int x, int y) { return bytes.data() + (static_cast<std::size_t>(y) * width + x) * pixelBytes; }
    PlaneView view() const { return {bytes.data(), width, height, pixelBytes, static_cast<std::ptrdiff_t>(width * pixelBytes)}; }
    MutablePlane plane() { return {bytes.data(), width, height, pixelBytes, static_cast<std::ptrdiff_t>(width * pixelBytes)}; }
};

void paint(Picture& p, const std::function<std::uint8_t(int x, int y, int c)>& f) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.pixelBytes; ++c) p.at(x, y)[c] = f(x, y, c);
}

// Stores the picture and writes it back into a scrambled copy.
void expectRoundTrip(Packer& packer, const StoredPlane& stored, const Picture& p, const char* what) {
    Picture back(p.width, p.height, p.pixelBytes);
    paint(back, [](int x, int y, int c) { return static_cast<std::uint8_t>(x * 7 + y * 13 + c + 1); });
    ASSERT_TRUE(loadPlane(packer, stored, back.plane())) << what;
    EXPECT_EQ(back.bytes, p.bytes) << what;
}

struct Shape {
    int width, height, pixelBytes;
};

// The tiles a store puts off compressed later, each way, or not yet.
enum class Later { Uncompressed, Quick, Small };

StoredPlane storeThen(Packer& packer, const Picture& p, PlaneHistory& last, const std::shared_ptr<ByteCount>& count,
                      Later later) {
    StoredPlane stored = storePlane(packer, p.view(), last, nullptr, count);
    if (later == Later::Quick) packer.packPending(PackEffort::Quick);
    if (later == Later::Small) packer.packPending(PackEffort::Small);
    return stored;
}

}  // namespace

TEST(RollbackStore, PlanesComeBackByteForByteThroughEveryKindOfTile) {
    // Whole tiles, tiles cut at the right and bottom edges, a plane smaller
    // than a tile, one-byte planes (the text's coverage) and 3-byte ones.
    for (const Later later : {Later::Uncompressed, Later::Quick, Later::Small}) {
        for (const Shape s : {Shape{128, 64, 3}, Shape{100, 50, 3}, Shape{37, 5, 3}, Shape{130, 70, 1}, Shape{1, 1, 3}}) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.pixelBytes << " later "
                                            << static_cast<int>(later));
            auto count = std::make_shared<ByteCount>();
            Packer packer;
            PlaneHistory last;
            Picture p(s.width, s.height, s.pixelBytes);

            // All zero: no tile kept at all.
            StoredPlane zero = storeThen(packer, p, last, count, later);
            for (const BlobRef& t : zero.tiles) EXPECT_FALSE(t);
            expectRoundTrip(packer, zero, p, "zero");

            // One colour that is not zero, in every byte of a pixel different
            // (a tile of one colour is not one byte repeated).
            paint(p, [](int, int, int c) { return static_cast<std::uint8_t>(0x60 + c * 0x10); });
            StoredPlane flat = storeThen(packer, p, last, count, later);
            expectRoundTrip(packer, flat, p, "one colour");

            // A pattern over part of it, the rest of one colour, and the pixel
            // at the far corner alone different.
            paint(p, [&](int x, int y, int c) {
                if (x == s.width - 1 && y == s.height - 1) return static_cast<std::uint8_t>(0xF0 + c);
                return x < s.width / 2 ? static_cast<std::uint8_t>(x * 3 + y * 5 + c) : static_cast<std::uint8_t>(0x60 + c * 0x10);
            });
            StoredPlane mixed = storeThen(packer, p, last, count, later);
            expectRoundTrip(packer, mixed, p, "mixed");
            // The earlier captures are still whole.
            Picture flatAgain(s.width, s.height, s.pixelBytes);
            paint(flatAgain, [](int, int, int c) { return static_cast<std::uint8_t>(0x60 + c * 0x10); });
            expectRoundTrip(packer, flat, flatAgain, "one colour, after");

            // Nothing changed: every tile shared with the capture before.
            const std::size_t bytesBefore = count->bytes;
            StoredPlane same = storeThen(packer, p, last, count, later);
            ASSERT_EQ(same.tiles.size(), mixed.tiles.size());
            for (std::size_t t = 0; t < same.tiles.size(); ++t) EXPECT_EQ(same.tiles[t], mixed.tiles[t]) << "tile " << t;
            EXPECT_EQ(count->bytes, bytesBefore);

            // Back to one colour: the tiles that held the pattern change.
            paint(p, [](int, int, int c) { return static_cast<std::uint8_t>(0x60 + c * 0x10); });
            expectRoundTrip(packer, storeThen(packer, p, last, count, later), p, "one colour again");
        }
    }
}

TEST(RollbackStore, ATileEqualToTheSiblingPlanesIsSharedWithIt) {
    auto count = std::make_shared<ByteCount>();
    Packer packer;
    PlaneHistory screenHistory, windowHistory;
    Picture screen(128, 64, 3);
    paint(screen, [](int x, int y, int c) { return static_cast<std::uint8_t>(x + y * 2 + c); });
    const StoredPlane stored = storePlane(packer, screen.view(), screenHistory, nullptr, count);

    // The window's picture: the screen with its right half of one colour.
    Picture window = screen;
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 128; ++x)
            for (int c = 0; c < 3; ++c) window.at(x, y)[c] = 0x40;
    const StoredPlane w = storePlane(packer, window.view(), windowHistory, &screenHistory, count);
    // Tiles 0 and 2 (the left half) are the screen's own.
    EXPECT_EQ(w.tiles[0], stored.tiles[0]);
    EXPECT_EQ(w.tiles[2], stored.tiles[2]);
    EXPECT_NE(w.tiles[1], stored.tiles[1]);
    expectRoundTrip(packer, w, window, "window");
    expectRoundTrip(packer, stored, screen, "screen");
}

TEST(RollbackStore, ADamagedTileIsReportedNotTrusted) {
    auto count = std::make_shared<ByteCount>();
    Packer packer;
    Picture p(64, 32, 3);
    paint(p, [](int, int, int c) { return static_cast<std::uint8_t>(9 + c); });
    PlaneHistory last;
    StoredPlane stored = storePlane(packer, p.view(), last, nullptr, count);
    ASSERT_TRUE(stored.tiles[0]);
    // A one-colour pixel whose size does not divide the tile.
    stored.tiles[0] = std::make_shared<const Blob>(std::vector<std::uint8_t>{1, 2, 3, 4, 5}, BlobKind::Fill, count);
    Picture back(64, 32, 3);
    EXPECT_FALSE(loadPlane(packer, stored, back.plane()));
    stored.tiles[0] = std::make_shared<const Blob>(std::vector<std::uint8_t>{0x78, 0x9C, 0xFF}, BlobKind::Deflated, count);
    EXPECT_FALSE(loadPlane(packer, stored, back.plane()));
    // LZ4's block: a literal run longer than the block, and one too short
    // for the tile.
    stored.tiles[0] = std::make_shared<const Blob>(std::vector<std::uint8_t>{0xF0, 0xFF, 0x10, 1, 2}, BlobKind::Lz4, count);
    EXPECT_FALSE(loadPlane(packer, stored, back.plane()));
    stored.tiles[0] = std::make_shared<const Blob>(std::vector<std::uint8_t>{0x30, 1, 2, 3}, BlobKind::Lz4, count);
    EXPECT_FALSE(loadPlane(packer, stored, back.plane()));
}
