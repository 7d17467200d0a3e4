// SPDX-License-Identifier: MIT
#pragma once
// The bytes of a picture: zeroed by their allocation, which for a picture of
// any size hands out fresh pages that the system zeroes only when they are
// first touched. A black picture that is never drawn on costs neither memory
// nor the time to clear it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace velk::picture {

template <typename T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() noexcept = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        // calloc leaves fresh pages as they come: zero, and untouched.
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // An element made without a value keeps the zero of its allocation. So a
    // vector made at a size, or grown from nothing, is all zero without
    // writing it; grown again after it shrank, the regained elements hold
    // what they held before (assign with a value where that matters).
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator<U>&) noexcept {
        return true;
    }
};

using PixelBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

}  // namespace velk::picture
