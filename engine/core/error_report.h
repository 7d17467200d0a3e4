// SPDX-License-Identifier: MIT
#pragma once
// The one error box, and the author's debug aids.
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/encoding.h"

namespace velk {
struct Engine;
}

namespace velk::shell {

// Shows the message box (title and text are cp932) with the place in the
// scenario, and ends the engine. Never returns.
[[noreturn]] void reportError(Engine& e, std::string_view title, std::string_view text);

// The box's whole text for a caller's text, at the current scenario position.
std::string buildErrorText(const Engine& e, std::string_view text);

namespace detail {
template <typename T>
auto formatArg(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        return v.c_str();
    } else {
        return v;
    }
}
}  // namespace detail

// Fills `%s` and `%d` of a cp932 format text; string arguments are passed as
// std::string (cp932) or const char*.
template <typename... Args>
std::string formatMessage(const std::string& format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        int n = std::snprintf(nullptr, 0, format.c_str(), detail::formatArg(args)...);
        if (n < 0) return format;
        std::string out(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), format.c_str(), detail::formatArg(args)...);
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
}

// reportError with title and message written in UTF-8 in our sources
// (converted to cp932); `%s` and `%d` are filled from `args`, whose strings
// are cp932 already (names read from the scenario).
template <typename... Args>
[[noreturn]] void reportErrorf(Engine& e, std::string_view titleUtf8, std::string_view formatUtf8, const Args&... args) {
    reportError(e, platform::sj(titleUtf8), formatMessage(platform::sj(formatUtf8), args...));
}

// Sets the main window's title (cp932).
void setWindowTitle(Engine& e, std::string_view cp932Title);

// Called by the text printer at the start of every text segment.
void showDebugTitle(Engine& e);

}  // namespace velk::shell
