// SPDX-License-Identifier: MIT
#pragma once
// An open-addressing index from names to table rows. The names are views of
// text owned by the indexed table, which must keep it in place.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/check.h"

namespace velk::script {

inline std::uint32_t hashName(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

// At most `MaxRows` rows. The slots grow with the rows, kept at least twice
// as many (a power of two), so a game with a few labels or aliases keeps a
// small index and one at the limit a full one.
template <std::size_t MaxRows>
struct NameIndex {
    void clear() {
        slots_.clear();
        rows_ = 0;
    }

    // The row of `name`, or -1.
    std::int32_t find(std::string_view name) const {
        if (slots_.empty()) return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hashName(name) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.used) return -1;
            if (s.name == name) return s.row;
        }
    }

    // False when the name is present already.
    bool insert(std::string_view name, std::int32_t row) {
        if (find(name) >= 0) return false;
        VELK_ASSERT(rows_ < MaxRows);
        if ((rows_ + 1) * 2 > slots_.size()) grow();
        place(name, row);
        ++rows_;
        return true;
    }

private:
    struct Slot {
        std::string_view name;
        std::int32_t row = 0;
        bool used = false;
    };
    // 16 slots to begin with: a handful of rows fit without a regrowth.
    static constexpr std::size_t kFirstSlots = 16;

    void place(std::string_view name, std::int32_t row) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hashName(name) & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = Slot{name, row, true};
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.used) place(s.name, s.row);
    }

    std::vector<Slot> slots_;
    std::size_t rows_ = 0;
};

}  // namespace velk::script
