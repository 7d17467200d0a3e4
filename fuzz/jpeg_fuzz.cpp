// SPDX-License-Identifier: MIT
// JPEG files through the engine's picture loader, as a scenario's "f.jpg".
#include <cstdint>
#include <span>

#include "engine/graphics/image_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velk::fuzz::LoaderEngine& loader = velk::fuzz::loaderEngine();
    velk::Engine& e = *loader.engine;
    // JPEG mode: a picture that does not load leaves the surface empty
    // instead of ending the engine.
    e.images.jpegMode = true;
    loader.writeInput("f.jpg", {data, size});
    velk::picture::Surface s;
    try {
        velk::graphics::loadImage(e, s, ":a/2,10,0;f.jpg");
    } catch (const velk::shell::EngineExit&) {
    }
    return 0;
}
