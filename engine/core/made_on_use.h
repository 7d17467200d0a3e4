// SPDX-License-Identifier: MIT
#pragma once
// A table of N elements that reads and writes as a std::array of them, but
// makes each element only when it is first written: the scenario's fixed
// tables (5,000 labels, 4,096 arrays and aliases, the logs of names) would
// otherwise fill and keep megabytes a game never uses. The room for all N is
// reserved at the first write and never moves, so references to elements
// stay valid as for an array, and untouched room costs no memory.
#include <cstddef>
#include <vector>

#include "engine/core/check.h"

namespace velk::script {

template <class T, std::size_t N>
class MadeOnUse {
public:
    static constexpr std::size_t size() { return N; }

    T& operator[](std::size_t i) {
        VELK_ASSERT(i < N);
        if (i >= made_.size()) {
            if (made_.capacity() < N) made_.reserve(N);
            made_.resize(i + 1);
        }
        return made_[i];
    }
    // An element never written reads as a new one.
    const T& operator[](std::size_t i) const {
        VELK_ASSERT(i < N);
        if (i < made_.size()) return made_[i];
        static const T fresh{};
        return fresh;
    }

private:
    std::vector<T> made_;
};

}  // namespace velk::script
