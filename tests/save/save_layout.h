// SPDX-License-Identifier: MIT
#pragma once
// The save file as the field table lays it out, written independently of the
// engine: tests build files from it and check what the engine wrote.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::testing {

// Holds a whole save as plain values, so that a test can state or inspect one without playing up
// to it. A default SaveImage stands for a fresh run: a test changes the fields it cares about and
// calls encode() for the bytes, or hands bytes to decodeSave and compares what comes back.
// Sprites, bars and number displays sit in fixed arrays, so unused slots keep their struct's
// defaults.
struct SavedSprite {
    std::string image;
    std::int32_t x = 0, y = 0, visible = 0, cell = 0;
};

// An untouched bar is not all zeros: x starts at -1, so a zero-filled record differs from a
// default one.
struct SavedBar {
    std::int32_t value = 0, x = -1, y = 0, width = 0, height = 0, maximum = 0, color = 0;
};

struct SavedNumber {
    std::int32_t value = 0, x = -1, y = 0, glyphWidth = 0, glyphHeight = 0, color = 0;
};

// Fields 1-78 with the values of a fresh 640x480 run.
struct SaveImage {
    std::int32_t format = 1;                              // 1
    std::int32_t bold = 1, shadow = 1;                    // 2-3
    // Tied to field 76: the starting log is one byte long, so 1 is its end. A test that changes
    // the log has to keep the two in step.
    std::int32_t logPosition = 1;                         // 4: after the first page marker
    std::int32_t rightClick = 1;                          // 5
    std::int32_t red = 255, blue = 255, green = 255;      // 6-8
    std::string cursor0, cursor1;                         // 9-10
    std::int32_t windowEffect = 1, windowEffectMs = 0;    // 11-12
    std::string windowEffectImage;                        // 13
    std::int32_t originX = 8, originY = 16;               // 14-15
    std::int32_t columns = 23, rows = 16;                 // 16-17
    std::int32_t glyphW = 26, glyphH = 26;                // 18-19
    // The pitch is the glyph plus the gap, 26 + 0 across and 26 + 2 down. The 23 columns end at 8
    // + 23 x 26 = 606 and the 16 rows at 16 + 16 x 28 = 464, inside 639 and 479.
    std::int32_t pitchX = 26, pitchY = 28;                // 20-21
    std::int32_t windowColor = 0x999999;                  // 22
    std::int32_t speed = 20;                              // 23
    std::int32_t x1 = 0, y1 = 0, x2 = 639, y2 = 479;      // 24-27
    std::string windowImage;                              // 28
    std::int32_t cursor0Relative = 1, cursor1Relative = 1;  // 29-30
    std::int32_t cursor0X = 0, cursor1X = 0;              // 31-32
    std::int32_t cursor0Y = 0, cursor1Y = 0;              // 33-34
    std::string background = "black";                     // 35
    std::array<std::string, 3> standing;                  // 36-38
    // The braces zero the elements; without them a default image would hold indeterminate numbers.
    std::array<std::int32_t, 3> standingX{}, standingY{}; // 39-44
    std::array<std::int32_t, 3> standingCell{};           // 45-47
    std::array<SavedSprite, 256> sprites;                 // 48
    std::array<std::int32_t, 200> numbers{};              // 49
    std::array<std::string, 200> strings;
    std::vector<std::int32_t> stack;                      // 50
    std::int32_t monochrome = 0;                          // 51
    std::array<std::int32_t, 3> monochromeColor{};        // 52-54
    std::int32_t negative = 0;                            // 55
    std::string music, wave;                              // 56-57
    std::int32_t cdTrack = -1;                            // 58
    std::int32_t musicLoops = 0, waveLoops = 0, cdLoops = 0, compressedLoops = 0;  // 59-62
    std::int32_t compressedRemember = 0;                  // 63
    std::string compressed;                               // 64
    std::int32_t eraseMode = 1, textMode = 1;             // 65-66
    std::array<SavedBar, 100> bars;                       // 67 (format 1 only)
    std::array<SavedNumber, 100> numberDisplays;          // 68 (format 1 only)
    std::int32_t speedChoice = 1;                         // 69
    std::int32_t allHidden = 0;                           // 70
    std::int32_t logOn = 1;                               // 71
    std::string buttonBase;                               // 72
    // A test that fills this must pass its size to decodeSave as arrayElements. The default of 0
    // reads field 73 as empty, and the fields behind it would then be taken from the wrong bytes.
    std::vector<std::int32_t> arrayElements;              // 73
    std::int32_t effectSpeed = 0;                         // 74
    std::int32_t eraseMode2 = 0;                          // 75
    std::string log = std::string(1, '\x01');             // 76
    std::int32_t line = 0, colons = 0;                    // 77-78

    std::vector<std::uint8_t> encode() const;
};

// Reads a whole save file strictly: nothing when it is cut short or has
// bytes left over. `arrayElements` says how many field 73 holds.
std::optional<SaveImage> decodeSave(const std::vector<std::uint8_t>& bytes, std::size_t arrayElements = 0);

}  // namespace velk::testing
