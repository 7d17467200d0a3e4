// SPDX-License-Identifier: MIT
#include "tests/save/save_layout.h"

namespace velk::testing {

namespace {

// Both directions through one walk over the table, as the file is defined.
struct Walker {
    // Exactly one of out and in is set before a walk. Both methods test out first, so a null out
    // means reading through in.
    std::vector<std::uint8_t>* out = nullptr;
    const std::vector<std::uint8_t>* in = nullptr;
    std::size_t at = 0;
    // Stays set once a read runs past the end. The walk still goes on to its last field, so the
    // values are usable only if this is false afterwards.
    bool shortRead = false;

    void i(std::int32_t& v) {
        if (out) {
            // Lowest byte first: 77 becomes 4d 00 00 00. The shift is done on the unsigned value,
            // so -1 gives four ff bytes.
            for (int k = 0; k < 4; ++k) out->push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
            return;
        }
        if (at + 4 > in->size()) {
            shortRead = true;
            return;
        }
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>((*in)[at + static_cast<std::size_t>(k)]) << (8 * k);
        v = static_cast<std::int32_t>(u);
        at += 4;
    }
    // Text ends with a zero byte and has no length, so v must hold no zero itself: reading would
    // stop there. An empty string takes one byte.
    void s(std::string& v) {
        if (out) {
            out->insert(out->end(), v.begin(), v.end());
            out->push_back(0);
            return;
        }
        std::size_t end = at;
        while (end < in->size() && (*in)[end] != 0) ++end;
        if (end >= in->size()) {
            shortRead = true;
            return;
        }
        v.assign(in->begin() + static_cast<std::ptrdiff_t>(at), in->begin() + static_cast<std::ptrdiff_t>(end));
        at = end + 1;
    }
};

// The order of these calls is the file layout, for writing and reading alike. arrayElements
// matters only when reading.
void walk(Walker& w, SaveImage& f, std::size_t arrayElements) {
    w.i(f.format);
    w.i(f.bold), w.i(f.shadow), w.i(f.logPosition), w.i(f.rightClick);
    w.i(f.red), w.i(f.blue), w.i(f.green);
    w.s(f.cursor0), w.s(f.cursor1);
    w.i(f.windowEffect), w.i(f.windowEffectMs), w.s(f.windowEffectImage);
    w.i(f.originX), w.i(f.originY), w.i(f.columns), w.i(f.rows), w.i(f.glyphW), w.i(f.glyphH);
    w.i(f.pitchX), w.i(f.pitchY), w.i(f.windowColor), w.i(f.speed);
    w.i(f.x1), w.i(f.y1), w.i(f.x2), w.i(f.y2), w.s(f.windowImage);
    w.i(f.cursor0Relative), w.i(f.cursor1Relative), w.i(f.cursor0X), w.i(f.cursor1X), w.i(f.cursor0Y), w.i(f.cursor1Y);
    w.s(f.background);
    for (auto& n : f.standing) w.s(n);
    for (auto& v : f.standingX) w.i(v);
    for (auto& v : f.standingY) w.i(v);
    for (auto& v : f.standingCell) w.i(v);
    for (auto& sp : f.sprites) w.s(sp.image), w.i(sp.x), w.i(sp.y), w.i(sp.visible), w.i(sp.cell);
    for (std::size_t n = 0; n < 200; ++n) w.i(f.numbers[n]), w.s(f.strings[n]);
    // When writing this is the real stack size; when reading, w.i replaces it with the count from
    // the file. The clamp bounds the allocation for a damaged count: -1 gives 0 entries, 5000
    // gives 1000.
    std::int32_t depth = static_cast<std::int32_t>(f.stack.size());
    w.i(depth);
    if (!w.out) f.stack.assign(static_cast<std::size_t>(std::max(0, std::min(depth, 1000))), 0);
    for (auto& v : f.stack) w.i(v);
    w.i(f.monochrome);
    for (auto& v : f.monochromeColor) w.i(v);
    w.i(f.negative), w.s(f.music), w.s(f.wave), w.i(f.cdTrack);
    w.i(f.musicLoops), w.i(f.waveLoops), w.i(f.cdLoops), w.i(f.compressedLoops), w.i(f.compressedRemember);
    w.s(f.compressed), w.i(f.eraseMode), w.i(f.textMode);
    // Format was read first, so this choice works in both directions. With any other format the
    // bars and number displays take no bytes and keep their defaults on reading.
    if (f.format == 1) {
        for (auto& b : f.bars) w.i(b.value), w.i(b.x), w.i(b.y), w.i(b.width), w.i(b.height), w.i(b.maximum), w.i(b.color);
        for (auto& n : f.numberDisplays)
            w.i(n.value), w.i(n.x), w.i(n.y), w.i(n.glyphWidth), w.i(n.glyphHeight), w.i(n.color);
    }
    w.i(f.speedChoice), w.i(f.allHidden), w.i(f.logOn), w.s(f.buttonBase);
    // The file holds no element count, so the caller gives it: 4 for "dim ?0[3]". A wrong count
    // shifts the fields after the array.
    if (!w.out) f.arrayElements.assign(arrayElements, 0);
    for (auto& v : f.arrayElements) w.i(v);
    w.i(f.effectSpeed), w.i(f.eraseMode2), w.s(f.log), w.i(f.line), w.i(f.colons);
}

}  // namespace

std::vector<std::uint8_t> SaveImage::encode() const {
    std::vector<std::uint8_t> bytes;
    // walk takes its fields by non-const reference, so a const method needs a copy to pass.
    SaveImage copy = *this;
    Walker w;
    w.out = &bytes;
    walk(w, copy, copy.arrayElements.size());
    return bytes;
}

std::optional<SaveImage> decodeSave(const std::vector<std::uint8_t>& bytes, std::size_t arrayElements) {
    SaveImage f;
    Walker w;
    w.in = &bytes;
    walk(w, f, arrayElements);
    // Bytes left over after the last field are refused just like missing ones.
    if (w.shortRead || w.at != bytes.size()) return std::nullopt;
    return f;
}

}  // namespace velk::testing
