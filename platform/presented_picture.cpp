// SPDX-License-Identifier: MIT
// The backends' copy of the picture presented last, updated whole, by the
// box of what changed, or in a given area; and the union of two areas.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace velk::platform {

namespace {

bool acceptable(const PictureView& picture) {
    return picture.bits != nullptr && picture.width > 0 && picture.height > 0 && picture.stride >= picture.width * 3;
}

}  // namespace

PictureArea PictureArea::unite(const PictureArea& other) const {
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
    const std::size_t size = static_cast<std::size_t>(picture.stride) * static_cast<std::size_t>(picture.height);
    // assign keeps the buffer when the size stays, as it does frame after frame.
    bits_.assign(picture.bits, picture.bits + size);
    width_ = picture.width;
    height_ = picture.height;
    stride_ = picture.stride;
    return true;
}

bool PresentedPicture::update(const PictureView& picture, PictureArea& changed) {
    changed = {};
    if (!acceptable(picture)) return false;
    if (bits_.empty() || picture.width != width_ || picture.height != height_ || picture.stride != stride_) {
        copy(picture);
        changed = {0, 0, width_, height_};
        return true;
    }
    // Rows are compared whole first: most of them stay as they were.
    const auto rowBytes = static_cast<std::size_t>(width_) * 3;
    int top = height_;
    int bottom = -1;
    std::size_t left = rowBytes;
    std::size_t right = 0;
    for (int row = 0; row < height_; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(stride_);
        const std::uint8_t* src = picture.bits + at;
        std::uint8_t* dst = bits_.data() + at;
        if (std::memcmp(src, dst, rowBytes) == 0) continue;
        std::size_t first = 0;
        while (src[first] == dst[first]) ++first;
        std::size_t last = rowBytes - 1;
        while (src[last] == dst[last]) --last;
        std::memcpy(dst + first, src + first, last - first + 1);
        left = std::min(left, first);
        right = std::max(right, last);
        // Rows are kept bottom-up: the last row in memory is the top one.
        top = std::min(top, height_ - 1 - row);
        bottom = std::max(bottom, height_ - 1 - row);
    }
    if (bottom >= top) {
        const int x0 = static_cast<int>(left / 3);
        const int x1 = static_cast<int>(right / 3);
        changed = {x0, top, x1 - x0 + 1, bottom - top + 1};
    }
    return true;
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
    const auto bytes = static_cast<std::size_t>(x1 - x0) * 3;
    for (int y = y0; y < y1; ++y) {
        // Rows are kept bottom-up.
        const std::size_t at = static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(stride_) +
                               static_cast<std::size_t>(x0) * 3;
        std::memcpy(bits_.data() + at, picture.bits + at, bytes);
    }
    if (x1 > x0 && y1 > y0) taken = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace velk::platform
