// SPDX-License-Identifier: MIT
// PNG files through the engine's picture loader, as a scenario's "f.png"
// served through a plug-in registration.
#include <cstdint>
#include <span>

#include "engine/graphics/image_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    e.images.jpegMode = true;  // a failure leaves the surface empty
    e.images.settings.plugins[0] = velk::graphics::ImagePlugin{"x.spi|png", true};
    e.images.settings.pluginCount = 1;
    loader.writeInput("f.png", {data, size});
    velk::picture::Surface s;
    try {
        velk::graphics::loadImage(e, s, ":c;f.png");
    } catch (const velk::shell::EngineExit&) {
    }
    return 0;
}
