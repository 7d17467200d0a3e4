#include "engine/text/scene_link.h"

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/image_loader.h"

namespace velk::text {

void showAtOnce(const graphics::Rect& r) { graphics::runEffect(1, 0, {}, r); }

void playWindowEffect(const graphics::Rect& r) { graphics::runWindowEffect(r); }

bool loadPicture(picture::Surface& s, std::string_view tag) {
    graphics::loadImageJpegRetry(s, tag);
    return !s.empty();
}

}  // namespace velk::text
