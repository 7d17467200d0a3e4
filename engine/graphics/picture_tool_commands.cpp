// SPDX-License-Identifier: MIT
// bmpcut cuts a picture into equal pieces, chainbmp appends pictures side by
// side into out.bmp, grptest writes a histogram of neighbouring-byte
// differences, bw2a and bw2a2 make alpha pictures from black and white ones.
#include "engine/graphics/picture_tool_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/graphics/effects.h"
#include "engine/graphics/image_loader.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "picture/alpha_convert.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::graphics {

using picture::Surface;
using script::CommandEntry;
using script::CommandGroup;

namespace {

// Reads the tag, the columns and the rows, then writes one BMP file for each piece, row by row.
// The picture is loaded before the checking stop, so a check of the scenario still looks the file
// up.
void cmdBmpcut(Engine& e, bool) {
    const std::string tag = script::readString(e);
    script::expectComma(e);
    const std::int32_t columns = script::readNumber(e);
    script::expectComma(e);
    const std::int32_t rows = script::readNumber(e);
    Surface source;
    loadImageJpegRetry(e, source, tag);
    script::stopIfChecking(e);
    // No pieces to cut: nothing is written.
    if (source.empty() || columns <= 0 || rows <= 0) return;
    // Whole pixels only: a cell 100 wide cut into 3 columns gives pieces of 33, and the last pixel
    // column is left out. Of a picture with several cells just the first is cut.
    const int pw = source.cellWidth() / columns, ph = source.height / rows;
    // More columns or rows than pixels would give pieces of size 0.
    if (pw <= 0 || ph <= 0) return;
    for (std::int32_t j = 0; j < rows; ++j)
        for (std::int32_t k = 0; k < columns; ++k) {
            Surface piece;
            piece.create(pw, ph);
            picture::copyRect(piece, 0, 0, pw, ph, source, k * pw, j * ph);
            // The column comes before the row: for the tag "a.bmp" the second piece of the top row
            // is "_a.bmp10.bmp".
            piece.saveBmp(e.files, "_" + tag + std::to_string(k) + std::to_string(j) + ".bmp");
        }
}

// The first call turns the picture into out.bmp; later ones read out.bmp back, put the new picture
// to its right and write it again.
void cmdChainbmp(Engine& e, bool) {
    const std::string name = script::readString(e);
    script::stopIfChecking(e);
    Surface added;
    // A picture that cannot be read adds nothing.
    if (!added.loadBmp(e.files, name)) return;
    added.convertTo24();
    if (!e.files.exists("out.bmp")) {
        added.saveBmp(e.files, "out.bmp");
        return;
    }
    Surface old;
    old.loadBmp(e.files, "out.bmp");
    Surface chained;
    // An out.bmp that cannot be read counts as 0 wide, so the result is the new picture alone.
    const int oldWidth = old.empty() ? 0 : old.cellWidth();
    // The new picture sets the height: 60 by 80 added to 100 by 50 gives 160 by 80.
    chained.create(oldWidth + added.cellWidth(), added.height);
    if (!old.empty()) picture::copyRect(chained, 0, 0, oldWidth, added.height, old, 0, 0);
    picture::copyRect(chained, oldWidth, 0, added.cellWidth(), added.height, added, 0, 0);
    chained.saveBmp(e.files, "out.bmp");
}

// Shows the picture in the window and writes to out.txt how often each difference between
// neighbouring bytes of the same channel occurs.
void cmdGrptest(Engine& e, bool) {
    const std::string tag = script::readString(e);
    Surface pic;
    loadImageJpegRetry(e, pic, tag);
    script::stopIfChecking(e);
    pic.convertTo24();
    // At most the top-left 640 by 480 pixels are shown and counted.
    const int w = std::min(pic.width, 640), h = std::min(pic.height, 480);

    // The picture goes straight onto the window.
    fx::frameFromWindowSurface(e);
    picture::copyRect(e.screen.windowFrame, 0, 0, w, h, pic, 0, 0);
    fx::show(e, e.screen.windowFrame);
    e.screen.windowFrameDrawnOn = true;

    // Differences -255..255 at index + 255.
    std::array<std::int64_t, 511> counts{};
    if (!pic.empty() && pic.bitCount == 24)
        for (int channel = 0; channel < 3; ++channel) {
            // Starts at 0 for each channel and carries on from row to row, so the first byte
            // counts with its full value and a row's first byte is compared with the end of the
            // row before.
            int previous = 0;
            // Memory order: the bottom row of the top-left part first.
            for (int y = h - 1; y >= 0; --y) {
                const std::uint8_t* p = pic.pixel(0, y) + channel;
                for (int x = 0; x < w; ++x, p += 3) {
                    // Bytes 10, 12, 9 give the differences 10, 2, -3 and raise the counts at 265,
                    // 257 and 252.
                    ++counts[static_cast<std::size_t>(*p - previous + 255)];
                    previous = *p;
                }
            }
        }
    std::string out = "\"" + tag + "\"" + platform::sj(" 解析結果") + "\n";
    // Differences that did not occur are left out; the rest appear in rising order. An empty
    // picture leaves just the heading line.
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0) {
            char line[64];
            std::snprintf(line, sizeof line, "%d = %lld\n", static_cast<int>(i) - 255, static_cast<long long>(counts[i]));
            out += line;
        }
    e.files.write("out.txt", out.data(), out.size());
}

// Common body of the two commands below, which differ in the twoFiles flag alone. The checking
// stop precedes the conversion, so a check converts nothing.
void bw2a(Engine& e, bool twoFiles) {
    const std::string name = script::readString(e);
    script::stopIfChecking(e);
    picture::convertBlackWhiteToAlpha(e.files, name, twoFiles);
}

void cmdBw2a(Engine& e, bool) { bw2a(e, false); }
void cmdBw2a2(Engine& e, bool) { bw2a(e, true); }

constexpr CommandEntry kPictureToolCommands[] = {
    CommandEntry{"bmpcut", CommandGroup::Both, cmdBmpcut},
    CommandEntry{"chainbmp", CommandGroup::Both, cmdChainbmp},
    CommandEntry{"grptest", CommandGroup::Both, cmdGrptest},
    CommandEntry{"bw2a", CommandGroup::Both, cmdBw2a},
    CommandEntry{"bw2a2", CommandGroup::Both, cmdBw2a2},
};

}  // namespace

// The span refers to the constant table above, which lasts as long as the program, so callers may
// keep it.
std::span<const CommandEntry> pictureToolCommands() { return kPictureToolCommands; }

}  // namespace velk::graphics
