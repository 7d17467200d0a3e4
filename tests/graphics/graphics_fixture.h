#pragma once
// A headless engine with the screen surfaces and an empty scene, in a
// scratch folder that is the working folder; pictures made in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "engine/graphics/graphics.h"
#include "engine/script/archive_commands.h"
#include "engine/shell/run_state.h"
#include "picture/surface.h"
#include "tests/picture/test_support.h"
#include "tests/script/script_fixture.h"

namespace velk::graphics::testing {

// The blend as written down, without the table.
inline std::uint8_t T(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * b / 255); }
inline std::uint8_t blend(unsigned s, unsigned d, unsigned w) { return static_cast<std::uint8_t>(T(s, w) + T(d, 255 - w)); }

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

inline Rgb at(const picture::Surface& s, int x, int y) {
    const std::uint8_t* p = s.pixel(x, y);
    return {p[2], p[1], p[0]};
}
inline void put(picture::Surface& s, int x, int y, Rgb c) {
    std::uint8_t* p = s.pixel(x, y);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// A 24-bit picture whose pixel (x, y), counted from the top, is f(x, y).
inline picture::Surface makePicture(int w, int h, const std::function<Rgb(int, int)>& f) {
    picture::Surface s;
    s.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(s, x, y, f(x, y));
    return s;
}
inline picture::Surface solid(int w, int h, Rgb c) {
    return makePicture(w, h, [c](int, int) { return c; });
}

inline std::string bmpBytes(const picture::Surface& s) {
    auto bytes = s.toBitmap().encode();
    return std::string(bytes.begin(), bytes.end());
}

class GraphicsFixture : public script::testing::ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        shell::runState.tempFolder.create();
        archive::resetArchiveState();
        script::connectArchives();
        imageSettings.jpegMode = false;
        imageSettings.noLoadError = false;
        resetImageSettings();
        resetScene();
        resetEffectsBoot();
        resetEffectsRun();
        picture::createScreenSurfaces(640, 480);
    }
    void TearDown() override {
        resetScene();
        picture::releaseScreenSurfaces();
        archive::resetArchiveState();
        shell::runState.tempFolder.remove();
        ScriptFixture::TearDown();
    }
    void writePicture(const std::string& name, const picture::Surface& s) {
        ASSERT_TRUE(s.saveBmp(name)) << name;
        platform::invalidateFolderListings();
    }
    void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        velk::testing::writeFile(folder_.path() / name, bytes);
    }

    velk::testing::ScratchFolder folder_;
};

}  // namespace velk::graphics::testing
