// SPDX-License-Identifier: MIT
#include "engine/text/scene_link.h"

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/image_loader.h"
#include "engine/core/engine.h"

namespace velk::text {

// Passes the text code's requests on to the effects and the image loader; no state is kept here,
// and a load is judged by whether the surface is empty.
void showAtOnce(Engine& e, const graphics::Rect& r) { graphics::runEffect(e, graphics::EffectKind::cut, 0, {}, r); }

void playWindowEffect(Engine& e, const graphics::Rect& r) { graphics::runWindowEffect(e, r); }

bool loadPicture(Engine& e, picture::Surface& s, std::string_view tag) {
    graphics::loadImageJpegRetry(e, s, tag);
    return !s.empty();
}

}  // namespace velk::text
