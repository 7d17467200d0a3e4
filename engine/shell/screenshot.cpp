/*
 * Encodes the window surface as a bitmap and writes it to the screenshot folder; a failed write is
 * reported on stderr and is neither printed nor traced as a screenshot.
 */
#include "engine/shell/screenshot.h"

#include <cstdint>
#include <fstream>
#include <iostream>

#include "engine/shell/engine.h"
#include "engine/shell/trace.h"
#include "picture/surface.h"
#include "platform/files.h"

namespace velk::shell {

void saveScreenshot(Engine& e, const std::string& name) {
    std::filesystem::path file = e.shell.options.screenshotFolder / (name + ".bmp");
    std::vector<std::uint8_t> bytes = e.screen.windowSurface.toBitmap().encode();
    if (!platform::writeHostFile(file, bytes.data(), bytes.size())) {
        std::cerr << "velkora: cannot write the screenshot " << file.string() << "\n";
        return;
    }
    // The flush lets a program reading our output see the path at once.
    std::cout << "screenshot: " << file.string() << std::endl;
    trace(e, "screenshot", file.string());
}

}  // namespace velk::shell
