// SPDX-License-Identifier: MIT
#pragma once
// A fresh headless engine with the screen surfaces and an empty scene, in a
// scratch folder that is the working folder; pictures made in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "picture/surface.h"
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pictures.h"

namespace velk::graphics::testing {

using velk::testing::blend;
using velk::testing::bmpBytes;
using velk::testing::makePicture;
using velk::testing::pixelOf;
using velk::testing::put;
using velk::testing::Rgb;
using velk::testing::solid;
using velk::testing::T;

// A fresh engine (see EngineFixture) with pictures written into its game folder.
class GraphicsFixture : public velk::testing::EngineFixture {
protected:
    void writePicture(const std::string& name, const picture::Surface& s) {
        ASSERT_TRUE(s.saveBmp(e.files, name)) << name;
    }
    void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        velk::testing::writeFile(folder_.path() / name, bytes);
        e.files.invalidate();
    }
};

}  // namespace velk::graphics::testing
