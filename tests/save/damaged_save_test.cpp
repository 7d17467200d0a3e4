// SPDX-License-Identifier: MIT
// Loading damaged and hostile save files on an engine in this process: the
// sanitizers watch every store, and each file either loads or stops the
// engine with the damage message.
#include <gtest/gtest.h>

#include <functional>

#include "engine/save/save.h"
#include "engine/core/variables.h"
#include "tests/save/save_layout.h"
#include "tests/support/engine_fixture.h"

namespace velk::save {
namespace {

using velk::testing::SaveImage;

void writeSlot(const std::vector<std::uint8_t>& bytes) {
    velk::testing::writeFile("save1.dat", bytes);
}

void le32At(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

// The byte offset of field 50 (the stack depth) in a file of default values:
// everything before it is fixed by the table.
std::size_t stackDepthOffset() {
    SaveImage img;
    std::vector<std::uint8_t> before = img.encode();
    img.stack = {7};
    std::vector<std::uint8_t> after = img.encode();
    std::size_t i = 0;
    while (before[i] == after[i]) ++i;
    return i;
}

class DamagedSave : public velk::testing::EngineFixture {
protected:
    DamagedSave() {
        run("dim ?0[3]", true);
        setScript("*start\nあ:い:う\nえ\n");
    }
    // Loads slot 1; true when the load finished, false when the engine
    // stopped with the damage message (or, with `anyError`, any message).
    bool load(bool anyError = false) {
        ::testing::internal::CaptureStderr();
        bool ended = false;
        try {
            loadGame(e, 1);
        } catch (const shell::EngineExit&) {
            ended = true;
        }
        std::string err = ::testing::internal::GetCapturedStderr();
        if (ended && !anyError) {
            EXPECT_NE(err.find("セーブデータが壊れています。"), std::string::npos) << err;
        }
        return !ended;
    }
};

TEST_F(DamagedSave, EveryCutOfAWholeFileLoadsOrStopsCleanly) {
    SaveImage img;
    img.line = 1;
    img.colons = 2;
    img.numbers[3] = 33;
    img.arrayElements = {1, 2, 3, 4};  // ?0[3]: elements 0 to 3
    std::vector<std::uint8_t> whole = img.encode();
    writeSlot(whole);
    EXPECT_TRUE(load());
    EXPECT_EQ(e.script.numVars.values[3], 33);
    EXPECT_EQ(e.script.buffer.position, 13);  // "*start\n" (7 bytes) and "あ:い:" (6 in cp932)
    // A cut inside a name makes another name (a picture that is not there):
    // the engine may stop with the image loader's message then.
    for (std::size_t cut = 0; cut < whole.size(); cut += 97) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        writeSlot(part);
        load(true);
    }
}

TEST_F(DamagedSave, AShortFileLoadsWithZerosAndTheScenarioStart) {
    SaveImage img;
    std::vector<std::uint8_t> bytes = img.encode();
    bytes.resize(8);  // the format and the bold flag only
    writeSlot(bytes);
    e.script.numVars.values[3] = 99;
    EXPECT_TRUE(load());
    EXPECT_EQ(e.text.window.bold, 1);
    EXPECT_EQ(e.text.window.shadow, 0);
    EXPECT_EQ(e.script.numVars.values[3], 0);
    EXPECT_EQ(e.script.buffer.position, 0);
}

TEST_F(DamagedSave, HostileValuesNeverReachOutsideAStore) {
    const std::size_t depthAt = stackDepthOffset();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool loads;
    } cases[] = {
        {"stack deeper than the stack", [&](auto& b) { le32At(b, depthAt, 1000000); }, false},
        {"negative stack depth", [&](auto& b) { le32At(b, depthAt, -4); }, false},
        {"log position past the log", [](auto& b) { le32At(b, 12, 20000); }, false},
        {"negative log position", [](auto& b) { le32At(b, 12, -1); }, false},
        // The log's NUL and the position after it gone: the log runs to the end.
        {"log without its NUL", [](auto& b) { b.resize(b.size() - 9); }, true},
        {"a string running to the end", [](auto& b) { b.resize(60); std::fill(b.begin() + 40, b.end(), 'z'); }, true},
        {"every byte 0xFF", [](auto& b) { std::fill(b.begin(), b.end(), 0xFF); }, false},
    };
    for (const Case& k : cases) {
        SaveImage img;
        std::vector<std::uint8_t> bytes = img.encode();
        k.damage(bytes);
        writeSlot(bytes);
        EXPECT_EQ(load(), k.loads) << k.what;
        EXPECT_LE(e.script.callStack.depth, script::kCallStackSize) << k.what;
        EXPECT_LE(e.text.log.writePosition, text::kTextLogBytes) << k.what;
    }
}

TEST_F(DamagedSave, WindowAndCursorGeometryPastAScreensReachIsDamage) {
    // Positions and sizes within 32768 either way load; past that the sums
    // the printer makes of them would leave an int.
    struct Case {
        const char* what;
        std::function<void(SaveImage&)> set;
        bool loads;
    } cases[] = {
        {"origin at the limit", [](SaveImage& i) { i.originX = 32768; i.originY = -32768; }, true},
        {"cursor at the limit", [](SaveImage& i) { i.cursor0X = -32768; i.cursor1Y = 32768; }, true},
        {"origin past it", [](SaveImage& i) { i.originX = 32769; }, false},
        {"rows past it", [](SaveImage& i) { i.rows = -32769; }, false},
        {"glyph height near the largest int", [](SaveImage& i) { i.glyphH = 2147483647; }, false},
        {"pitch near the largest int", [](SaveImage& i) { i.pitchX = 2147483600; }, false},
        {"window corner at the smallest int", [](SaveImage& i) { i.y2 = -2147483647 - 1; }, false},
        {"cursor offset near the largest int", [](SaveImage& i) { i.cursor1X = 2147483647; }, false},
    };
    for (const Case& k : cases) {
        SaveImage img;
        k.set(img);
        writeSlot(img.encode());
        EXPECT_EQ(load(), k.loads) << k.what;
    }
}

TEST_F(DamagedSave, AStackReturnOutsideTheScenarioIsDamage) {
    SaveImage img;
    img.stack = {5, 1 << 30};
    writeSlot(img.encode());
    EXPECT_FALSE(load());
}

TEST_F(DamagedSave, ArraysOfAnotherShapeFillOnlyTheCurrentOnes) {
    SaveImage img;
    img.arrayElements = {4, 5, 6, 7, 8, 9};  // the game declared ?0[5] when it saved this
    img.line = 1;
    writeSlot(img.encode());
    // The fields after the array are read two elements early: whatever they
    // give, the current array (?0[3]) keeps its four elements.
    load();
    const auto& a = e.script.arrays.arrays[0];
    ASSERT_EQ(a.elements.size(), 4u);
    EXPECT_EQ(a.elements[0], 4);
    EXPECT_EQ(a.elements[3], 7);
}

}  // namespace
}  // namespace velk::save
