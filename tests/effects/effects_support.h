#pragma once
// Small games for the effect tests: pictures written as BMP files, the
// screenshots read back, and the engine times of trace lines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "picture/surface.h"
#include "tests/harness/scenario_case.h"

namespace velk::effects::testing {

using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// The blend as written down, without the table.
inline int T(int a, int b) { return a * b / 255; }

inline velk::picture::Surface picture(int w, int h, const std::function<Rgb(int, int)>& f) {
    velk::picture::Surface s;
    s.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = f(x, y);
            std::uint8_t* p = s.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
        }
    return s;
}

// A BMP file (as a string) whose pixel (x, y) from the top is f(x, y).
inline std::string bmp(int w, int h, const std::function<Rgb(int, int)>& f) {
    auto bytes = picture(w, h, f).toBitmap().encode();
    return std::string(bytes.begin(), bytes.end());
}

inline Rgb pixelOf(const velk::picture::Surface& s, int x, int y) {
    const std::uint8_t* p = s.pixel(x, y);
    return {p[2], p[1], p[0]};
}

inline ScenarioCase game(const std::string& name, const std::string& body, const std::string& input,
                         const std::string& define = "") {
    ScenarioCase c;
    c.name = name;
    c.files["0.txt"] = "*define\n" + define + "game\n*start\n" + body;
    c.input = input;
    return c;
}

inline velk::picture::Surface screenshot(const ScenarioResult& r, const std::string& name) {
    velk::picture::Surface s;
    EXPECT_TRUE(s.loadBmp((r.screenshotDir / (name + ".bmp")).string())) << name;
    return s;
}

// Pixels of the screenshot that differ from want(x, y); the first few are
// reported.
inline int countWrong(const velk::picture::Surface& shot, const std::function<Rgb(int, int)>& want,
                      const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (pixelOf(shot, x, y) != want(x, y) && ++wrong <= 3)
                ADD_FAILURE() << what << ": " << x << "," << y << " is " << pixelOf(shot, x, y) << ", want " << want(x, y);
    return wrong;
}

// The engine time of the n-th trace line (from 0) that starts with `prefix`.
inline std::optional<int> timeOf(const ScenarioResult& r, const std::string& prefix, int n = 0) {
    for (const std::string& line : r.traceTimed) {
        const auto space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, prefix.size(), prefix) != 0) continue;
        if (n-- == 0) return std::stoi(line.substr(0, space));
    }
    return std::nullopt;
}

}  // namespace velk::effects::testing
