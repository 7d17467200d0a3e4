// Effects as plain cuts: the area of the composed screen goes to the window
// at once, whatever the effect asked for.
#include "engine/graphics/effect_hook.h"

#include <algorithm>
#include <string>

#include "engine/script/readers.h"
#include "engine/shell/engine.h"

namespace velk::graphics {

void showWithEffect() {
    const std::int32_t n = script::readNumber();
    int kind = n, duration = 0;
    std::string mask;
    if (script::skipBlanks() == ',') {
        script::expectComma();
        duration = script::readNumber();
        if (script::skipBlanks() == ',') {
            script::expectComma();
            mask = script::readString();
        }
    } else if (n == 0) {
        return;
    }
    refreshScreen(scene.dirty);
    runEffect(kind, duration, mask, scene.dirty);
}

void runEffect(int kind, int, std::string_view, const std::optional<Rect>& area) {
    if (kind == 0) return;
    AnimationPause pause;
    const int W = std::min(picture::screenSurface.width, picture::windowSurface.width);
    const int H = std::min(picture::screenSurface.height, picture::windowSurface.height);
    Rect r = area.value_or(Rect{0, 0, W - 1, H - 1});
    scene.dirty = Rect{};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, W - 1);
    r.bottom = std::min(r.bottom, H - 1);
    if (r.left <= r.right && r.top <= r.bottom)
        picture::copyRect(picture::windowSurface, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                          picture::screenSurface, r.left, r.top);
    shell::engine->backend->present(picture::windowSurface.view());
}

}  // namespace velk::graphics
