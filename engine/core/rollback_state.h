// SPDX-License-Identifier: MIT
#pragma once
// The way back: the checkpoints the waits leave behind (what a save keeps
// and what the player saw and heard there), the player's requests to go back
// and forth, and the side files of the quick save and of continuing. Plain
// data; the save module's rollback code writes it (engine/save/rollback.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/surface.h"

namespace velk::save {

// What every stored piece counts itself against while it lives: the bytes
// the history holds.
struct ByteCount {
    std::size_t bytes = 0;
};

// How a blob holds its bytes: as they are, deflated (zlib), in LZ4's
// blocks, or (a tile of one colour) one pixel to repeat.
enum class BlobKind : std::uint8_t { Plain, Deflated, Lz4, Fill };

// Bytes kept by the history; they count themselves in and out of the
// budget.
struct Blob {
    Blob(std::vector<std::uint8_t> data, BlobKind how, std::shared_ptr<ByteCount> counter)
        : bytes(std::move(data)), kind(how), count(std::move(counter)) {
        count->bytes += bytes.capacity();
    }
    ~Blob() { count->bytes -= bytes.capacity(); }
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    std::vector<std::uint8_t> bytes;
    BlobKind kind = BlobKind::Plain;
    std::shared_ptr<ByteCount> count;
};
using BlobRef = std::shared_ptr<const Blob>;

// A plane of pixels (the screen, the window's picture, the text layer, its
// coverage) cut into tiles; a tile equal to the one before it is shared, an
// empty (all zero) tile is no tile at all.
struct StoredPlane {
    int width = 0;   // pixels
    int height = 0;
    int pixelBytes = 3;
    std::vector<BlobRef> tiles;  // row by row of tiles, top first; null: all zero
    bool present() const { return width > 0 && height > 0; }
};

// A picture of a slot (sprite, standing picture, ...) that was drawn on
// after it was loaded, so that its tag alone cannot make it again.
struct StoredSurface {
    StoredSurface(const picture::Surface& s, std::shared_ptr<ByteCount> counter)
        : surface(s), count(std::move(counter)) {
        count->bytes += surface.bits.capacity();
    }
    ~StoredSurface() { count->bytes -= surface.bits.capacity(); }
    StoredSurface(const StoredSurface&) = delete;
    StoredSurface& operator=(const StoredSurface&) = delete;
    picture::Surface surface;
    std::shared_ptr<ByteCount> count;
};
using StoredSurfaceRef = std::shared_ptr<const StoredSurface>;

// A sound that was playing, by the device it played on: what it was, whether
// it looped, and how far it had played since it (last) began.
struct PlayingSound {
    int track = 0;  // the mixer's track
    std::string name;
    bool loop = false;
    std::uint64_t frames = 0;  // output frames since its start or its last loop
};

// How a game goes on from a checkpoint: a text wait goes on with the rest of
// its line; a command that waits (a selection, a button wait, click) runs
// again from its start, on the state from before it.
enum class Resume : std::uint8_t { ClickWait, PageWait, Statement };

struct Checkpoint {
    Resume resume = Resume::Statement;
    std::int32_t position = 0;  // the statement's start; for a text wait, the end of its line
    std::string rest;           // a text wait: the line after the wait character
    std::uint32_t walkColor = 0;
    BlobRef state;      // the serialised state, compressed
    std::size_t stateSize = 0;
    BlobRef savePoint;  // the save point as the game had it then
    std::size_t savePointSize = 0;
    StoredPlane screen;
    StoredPlane window;  // what the window showed
    StoredPlane frame;   // the frame an effect or blt drew on the window, when the window showed that
    StoredPlane layer;
    StoredPlane coverage;
    StoredPlane background;  // when its name cannot make it again
    std::vector<std::pair<int, StoredSurfaceRef>> surfaces;  // drawn-on pictures by slot
    std::vector<PlayingSound> sounds;
    // The text log as it was: its length and a hash of its bytes, to find
    // the checkpoints of a page the log viewer shows.
    std::size_t logLength = 0;
    std::uint64_t logHash = 0;
    std::size_t ownBytes = 0;  // what this record holds besides the shared pieces
};

// The player's request, carried out at the next wait that can.
enum class RollbackRequest : std::uint8_t { None, Back, Forward, Scene, QuickSave, QuickLoad, Continue };

// Where the player waits when a wait looks at the request.
enum class WaitPlace : unsigned char { Click, Selection, Button, TextLog };

// What a text wait tells the checkpoint it leaves: the rest of its line.
struct TextWaitPoint {
    bool page = false;
    std::string_view rest;
    std::uint32_t walkColor = 0;
};

// Thrown by a wait that the player leaves for a checkpoint; the interpreter
// loop catches it, puts the checkpoint back and goes on from there.
struct RollbackJump {
    std::size_t index = 0;
};
// The jump of a load from a side file: the load has put its page back.
inline constexpr std::size_t kLoadedJump = static_cast<std::size_t>(-1);

// Deflating and inflating for the history (engine/save/rollback_store.h).
class Packer;
struct PackerDeleter {
    void operator()(Packer* p) const;
};

// What a tile of the last picture taken held: its bytes, or for a tile of
// one colour (most of a screen: a plain background, the window's tint,
// an empty text layer) only that colour, which costs neither a copy nor a
// comparison of the whole tile.
struct TileKeep {
    std::vector<std::uint8_t> raw;  // empty for a tile of one colour
    std::array<std::uint8_t, 4> colour{};
};

// The last pictures taken, to share the tiles that did not change.
struct PlaneHistory {
    std::vector<TileKeep> tiles;  // row by row of tiles, top first
    StoredPlane stored;
};

struct RollbackState {
    std::shared_ptr<ByteCount> count = std::make_shared<ByteCount>();
    std::deque<Checkpoint> history;  // oldest first
    std::size_t recordBytes = 0;     // the checkpoints' own bytes
    // The checkpoint of the wait the game is at; none at a wait without one
    // (or between waits after the player went on).
    std::optional<std::size_t> current;
    // The checkpoint reached last: a new one goes after it.
    std::optional<std::size_t> at;
    // Going back or forth: the next wait is the checkpoint's own.
    std::optional<std::size_t> resuming;
    // Taken before a command that waits; kept when its wait begins.
    std::optional<Checkpoint> pending;
    bool pendingBarrier = false;  // the command's state could not be kept
    std::int32_t pendingPosition = -1;
    RollbackRequest request = RollbackRequest::None;
    // Why the last wait kept no checkpoint (for the refusal's words).
    bool barrier = false;
    PlaneHistory lastScreen, lastWindow, lastFrame, lastLayer, lastCoverage, lastBackground;
    std::vector<std::pair<int, StoredSurfaceRef>> lastSurfaces;
    BlobRef lastSavePoint;
    std::vector<std::uint8_t> lastSavePointRaw;
    // What the last capture added to the history's bytes.
    std::size_t lastCaptureBytes = 0;
    std::unique_ptr<Packer, PackerDeleter> packer;
};

}  // namespace velk::save
