// SPDX-License-Identifier: MIT
#pragma once
// A fixed open-addressing index from names to table rows. The names are
// views of text owned by the indexed table, which must keep it in place.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk::script {

inline std::uint32_t hashName(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

// `Slots` is a power of two, at least twice the rows ever inserted.
template <std::size_t Slots>
struct NameIndex {
    static_assert((Slots & (Slots - 1)) == 0);
    std::array<std::string_view, Slots> names{};
    std::array<std::int32_t, Slots> rows{};
    std::array<bool, Slots> used{};

    void clear() { used.fill(false); }

    // The row of `name`, or -1.
    std::int32_t find(std::string_view name) const {
        for (std::size_t i = hashName(name) & (Slots - 1);; i = (i + 1) & (Slots - 1)) {
            if (!used[i]) return -1;
            if (names[i] == name) return rows[i];
        }
    }

    // False when the name is present already.
    bool insert(std::string_view name, std::int32_t row) {
        for (std::size_t i = hashName(name) & (Slots - 1);; i = (i + 1) & (Slots - 1)) {
            if (!used[i]) {
                used[i] = true;
                names[i] = name;
                rows[i] = row;
                return true;
            }
            if (names[i] == name) return false;
        }
    }
};

}  // namespace velk::script
