// SPDX-License-Identifier: MIT
#pragma once
// Pictures for the tests: colours, the blend as written down (without the
// engine's table), pictures made from a function, BMP files and screenshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "picture/surface.h"
#include "tests/harness/scenario_case.h"

namespace velk::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// T(a, b) = floor(a * b / 255), and one blend of a source over a
// destination with weight w.
inline int T(int a, int b) { return a * b / 255; }
inline int blend(int s, int d, int w) { return T(s, w) + T(d, 255 - w); }
inline Rgb blend(Rgb s, Rgb d, int w) { return {blend(s.r, d.r, w), blend(s.g, d.g, w), blend(s.b, d.b, w)}; }

// Pixel (x, y) counted from the top.
inline Rgb pixelOf(const picture::Surface& s, int x, int y) {
    const std::uint8_t* p = s.pixel(x, y);
    return {p[2], p[1], p[0]};
}
inline void put(picture::Surface& s, int x, int y, Rgb c) {
    std::uint8_t* p = s.pixel(x, y);
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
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

// The BMP file of a picture, as a string for a game's files.
inline std::string bmpBytes(const picture::Surface& s) {
    auto bytes = s.toBitmap().encode();
    return std::string(bytes.begin(), bytes.end());
}
inline std::string bmp(int w, int h, const std::function<Rgb(int, int)>& f) { return bmpBytes(makePicture(w, h, f)); }

// A screenshot of a run, as a picture.
inline picture::Surface screenshot(const ScenarioResult& r, const std::string& name) {
    picture::Surface s;
    platform::GameFiles files;
    EXPECT_TRUE(s.loadBmp(files, (r.screenshotDir / (name + ".bmp")).string())) << name;
    return s;
}

// Pixels of the picture that differ from want(x, y); the first few are
// reported.
inline int countWrong(const picture::Surface& shot, const std::function<Rgb(int, int)>& want, const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (pixelOf(shot, x, y) != want(x, y) && ++wrong <= 3)
                ADD_FAILURE() << what << ": " << x << "," << y << " is " << pixelOf(shot, x, y) << ", want " << want(x, y);
    return wrong;
}

}  // namespace velk::testing
