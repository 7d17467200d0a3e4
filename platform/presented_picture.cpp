#include "platform/platform.h"

namespace velk::platform {

bool PresentedPicture::copy(const PictureView& picture) {
    if (picture.bits == nullptr || picture.width <= 0 || picture.height <= 0 || picture.stride < picture.width * 3)
        return false;
    const std::size_t size = static_cast<std::size_t>(picture.stride) * static_cast<std::size_t>(picture.height);
    // assign keeps the buffer when the size stays, as it does frame after frame.
    bits_.assign(picture.bits, picture.bits + size);
    width_ = picture.width;
    height_ = picture.height;
    stride_ = picture.stride;
    return true;
}

}  // namespace velk::platform
