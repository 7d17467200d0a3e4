// SPDX-License-Identifier: MIT
#include "engine/app/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>

#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "picture/surface.h"
#include "platform/files.h"

namespace velk::shell {

void saveScreenshot(Engine& e, const std::string& name) {
    std::filesystem::path file = e.shell.options.screenshotFolder / (name + ".bmp");
    // What the window shows, as the backend keeps it: during a transition or
    // a shake that is a frame of its own, not windowSurface.
    const platform::PictureView shown = e.backend->presented();
    picture::DibBitmap bitmap;
    if (shown.bits != nullptr) bitmap.create(shown.width, shown.height, 24);
    if (bitmap.empty()) {
        std::cerr << "velkora: no picture shown yet; screenshot " << file.string() << " not written\n";
        return;
    }
    const std::size_t row = static_cast<std::size_t>(shown.width) * 3;
    for (int y = 0; y < shown.height; ++y)
        std::copy_n(shown.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.stride), row,
                    bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.stride);
    std::vector<std::uint8_t> bytes = bitmap.encode();
    if (!platform::writeHostFile(file, bytes.data(), bytes.size())) {
        std::cerr << "velkora: cannot write the screenshot " << file.string() << "\n";
        return;
    }
    std::cout << "screenshot: " << file.string() << std::endl;
    trace(e, "screenshot", file.string());
}

}  // namespace velk::shell
