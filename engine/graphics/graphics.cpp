// SPDX-License-Identifier: MIT
// The graphics module's resets: each part of its state back to the defaults
// written in its struct.
#include "engine/graphics/graphics.h"

#include "engine/core/engine.h"

namespace velk::graphics {

void resetGraphicsBoot(Engine& e) {
    e.images.settings = {};
    e.scene.settings = {};
    e.scene.run = {};
    layoutScene(e);
    e.effects.settings = {};
    e.extras.overlays = {};
}

void resetGraphicsRun(Engine& e) {
    e.scene.run = {};
    e.effects.settings.speed = kEffectSpeedNormal;
    e.extras.overlays = {};
}

}  // namespace velk::graphics
