// SPDX-License-Identifier: MIT
// A picture on black and its twin on white made one picture with its mask,
// and the files' conversion that writes it into out/.
#include "picture/alpha_convert.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace velk::picture {

Surface makeAlphaPicture(const Surface& onBlackIn, const Surface& onWhiteIn) {
    Surface result;
    if (onBlackIn.empty()) return result;
    Surface black = onBlackIn;
    black.convertTo24();
    const int width = black.width, height = black.height;

    // The mask starts white, so that whatever the picture on white does not
    // cover reads as drawn on pure white.
    Surface mask;
    mask.create(width, height);
    mask.fill(0xFFFFFF);
    if (!onWhiteIn.empty()) {
        Surface white = onWhiteIn;
        white.convertTo24();
        copyRect(mask, 0, 0, width, height, white, 0, 0);
    }

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* b = black.pixel(0, y);
        std::uint8_t* m = mask.pixel(0, y);
        for (int x = 0; x < width; ++x, b += 3, m += 3) {
            if (b[0] == m[0] && b[1] == m[1] && b[2] == m[2]) {
                m[0] = m[1] = m[2] = 0;
                continue;
            }
            // The background shows through by as much as the two pictures differ: grey 200 at half
            // cover is 100 on black and 227 on white, so v = 127.
            const int v = (m[0] + m[1] + m[2] - b[2] - b[1] - b[0]) / 3;
            m[0] = m[1] = m[2] = static_cast<std::uint8_t>(v & 0xFF);
        }
    }

    auto columnTransparent = [&](int x) {
        for (int y = 0; y < height; ++y)
            if (mask.pixel(x, y)[0] != 255) return false;
        return true;
    };
    // Columns go in pairs, one from each side, so the middle of the picture stays the middle; rows
    // go only from the top.
    int t = 0;
    while (t < width / 2 && columnTransparent(t) && columnTransparent(width - 1 - t)) ++t;
    auto rowTransparent = [&](int y) {
        const std::uint8_t* m = mask.pixel(0, y);
        for (int x = 0; x < width; ++x)
            if (m[x * 3] != 255) return false;
        return true;
    };
    int u = 0;
    while (u < height && rowTransparent(u)) ++u;
    // A picture transparent everywhere keeps one column and one row rather
    // than becoming a picture of no size.
    if (width - 2 * t < 1) t = (width - 1) / 2;
    if (u > height - 1) u = height - 1;

    // With width 10 and nothing visible, t stops at 5 and is set back to 4, so two columns stay.
    const int keptWidth = width - 2 * t;
    // Twice the kept width can pass the side limit; the result is then empty and saving it reports
    // WriteFailed.
    result.create(2 * keptWidth, height - u);
    copyRect(result, 0, 0, keptWidth, height - u, black, t, u);
    copyRect(result, keptWidth, 0, keptWidth, height - u, mask, t, u);
    return result;
}

AlphaConvertResult convertBlackWhiteToAlpha(platform::GameFiles& files, std::string_view cp932Base, bool blackOnly) {
    const std::string base(cp932Base);
    Surface black;
    black.loadBmp(files, base + "_b.bmp");
    if (black.empty()) return AlphaConvertResult::NoBlackPicture;
    Surface white;
    if (!blackOnly) white.loadBmp(files, base + "_w.bmp");
    Surface result = makeAlphaPicture(black, white);

    std::error_code ec;
    std::filesystem::create_directory(files.resolve("out"), ec);
    files.invalidate();
    if (!result.saveBmp(files, "out\\" + base + ".bmp")) return AlphaConvertResult::WriteFailed;
    return AlphaConvertResult::Written;
}

}  // namespace velk::picture
