// SPDX-License-Identifier: MIT
// The backends' copy of the picture presented last, updated whole, by the
// box of what changed, or in a given area; and the union of two areas.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace velk::platform {

namespace {

bool acceptable(const PictureView& picture) {
    // Three bytes a pixel, with padding allowed: a width of 2 needs a stride of at least 6, and 8
    // passes too.
    return picture.bits != nullptr && picture.width > 0 && picture.height > 0 && picture.stride >= picture.width * 3;
}

// The first byte where two rows that differ somewhere differ, eight bytes
// at a time (x86 is little-endian: the lowest set bit is the first byte).
std::size_t firstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (a[i] == b[i]) ++i;
    return i;
}

// The last byte where they differ, from the end the same way.
std::size_t lastDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t end = n;
    for (; end >= 8; end -= 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y) break;
    }
    std::size_t i = end - 1;
    while (a[i] == b[i]) --i;
    return i;
}

}  // namespace

PictureArea PictureArea::unite(const PictureArea& other) const {
    // An empty area must not stretch the union towards its own position.
    if (other.empty()) return *this;
    if (empty()) return other;
    const int left = std::min(x, other.x);
    const int top = std::min(y, other.y);
    const int right = std::max(x + width, other.x + other.width);
    const int bottom = std::max(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
}

bool PresentedPicture::copy(const PictureView& picture) {
    if (!acceptable(picture)) return false;
    // Padding counts here, so the source must be readable for stride times height bytes, last row
    // included.
    const std::size_t size = static_cast<std::size_t>(picture.stride) * static_cast<std::size_t>(picture.height);
    // assign keeps the buffer when the size stays, as it does frame after frame.
    bits_.assign(picture.bits, picture.bits + size);
    width_ = picture.width;
    height_ = picture.height;
    stride_ = picture.stride;
    return true;
}

bool PresentedPicture::update(const PictureView& picture, PictureArea& changed) {
    return updateArea(picture, {0, 0, picture.width, picture.height}, changed);
}

bool PresentedPicture::updateArea(const PictureView& picture, const PictureArea& area, PictureArea& taken) {
    taken = {};
    if (!acceptable(picture)) return false;
    if (bits_.empty() || picture.width != width_ || picture.height != height_ || picture.stride != stride_) {
        copy(picture);
        taken = {0, 0, width_, height_};
        return true;
    }
    const int x0 = std::clamp(area.x, 0, width_);
    const int y0 = std::clamp(area.y, 0, height_);
    const int x1 = std::clamp(area.x + std::max(area.width, 0), x0, width_);
    const int y1 = std::clamp(area.y + std::max(area.height, 0), y0, height_);
    if (x1 == x0 || y1 == y0) return true;
    // Rows are compared whole first: most of them stay as they were, even
    // in an area the engine drew again (a page clear redraws the whole text
    // window).
    const auto rowBytes = static_cast<std::size_t>(x1 - x0) * 3;
    int top = y1;
    int bottom = y0 - 1;
    std::size_t left = rowBytes;
    std::size_t right = 0;
    for (int y = y0; y < y1; ++y) {
        // Rows are kept bottom-up: the last row in memory is the top one.
        const std::size_t at = static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(stride_) +
                               static_cast<std::size_t>(x0) * 3;
        const std::uint8_t* src = picture.bits + at;
        std::uint8_t* dst = bits_.data() + at;
        if (std::memcmp(src, dst, rowBytes) == 0) continue;
        const std::size_t first = firstDifference(src, dst, rowBytes);
        const std::size_t last = lastDifference(src, dst, rowBytes);
        std::memcpy(dst + first, src + first, last - first + 1);
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (bottom >= top) {
        const int first = x0 + static_cast<int>(left / 3);
        const int last = x0 + static_cast<int>(right / 3);
        taken = {first, top, last - first + 1, bottom - top + 1};
    }
    return true;
}

}  // namespace velk::platform
