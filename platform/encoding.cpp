// SPDX-License-Identifier: MIT
#include "platform/encoding.h"

#include <algorithm>
#include <iconv.h>

#include <array>
#include <cerrno>

namespace velk::platform {
namespace {

// One iconv conversion descriptor, closed when done.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. `onBad` is called with the number of input
    // bytes to skip when the input holds a byte sequence with no conversion;
    // it returns false to give up.
    template <typename OnBad>
    bool run(std::string_view in, std::string& out, OnBad onBad) {
        out.clear();
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        std::array<char, 1024> chunk{};
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = chunk.data();
            size_t dstLeft = chunk.size();
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(chunk.data(), chunk.size() - dstLeft);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL (a truncated sequence at the end).
                size_t skip = onBad(out, static_cast<unsigned char>(*src), srcLeft);
                if (skip == 0) return false;
                src += skip;
                srcLeft -= skip;
            }
        }
        char* dst = chunk.data();
        size_t dstLeft = chunk.size();
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(chunk.data(), chunk.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

// The two converters, opened once a thread and reset before each use:
// opening one costs far more than converting a line, and the engine converts
// every message and menu caption it builds.
Converter& fromCp932() {
    thread_local Converter conv("UTF-8", "CP932");
    return conv;
}
Converter& toCp932() {
    thread_local Converter conv("CP932", "UTF-8");
    return conv;
}

// Both encodings keep the ASCII range as it is (cp932 too: 0x5C is the
// backslash and 0x7E the tilde), so ASCII text, most file names among it,
// skips the converter, which costs far more to open than such text to copy.
bool allAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string cp932ToUtf8(std::string_view cp932) {
    if (allAscii(cp932)) return std::string(cp932);
    Converter& conv = fromCp932();
    std::string out;
    if (!conv.valid()) return std::string(cp932);
    conv.run(cp932, out, [](std::string& o, unsigned char first, size_t left) -> size_t {
        o += "\xEF\xBF\xBD";
        // A lead byte with a trail byte forms one bad character; skip both.
        return (isLeadByte(first) && left >= 2) ? 2 : 1;
    });
    return out;
}

Cp932Conversion convertUtf8ToCp932(std::string_view utf8) {
    Cp932Conversion result;
    if (allAscii(utf8)) {
        result.text = std::string(utf8);
        return result;
    }
    Converter& conv = toCp932();
    if (!conv.valid()) {
        result.failedAt = 0;
        return result;
    }
    const bool ok = conv.run(utf8, result.text, [&](std::string&, unsigned char, size_t left) -> size_t {
        result.failedAt = utf8.size() - left;
        return 0;
    });
    if (ok) result.failedAt.reset();
    return result;
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    if (allAscii(utf8)) return std::string(utf8);
    Converter& conv = toCp932();
    if (!conv.valid()) return std::nullopt;
    std::string out;
    bool ok = conv.run(utf8, out, [](std::string&, unsigned char, size_t) -> size_t { return 0; });
    if (!ok) return std::nullopt;
    return out;
}

std::string sj(std::string_view utf8) {
    if (allAscii(utf8)) return std::string(utf8);
    Converter& conv = toCp932();
    std::string out;
    if (!conv.valid()) return std::string(utf8);
    conv.run(utf8, out, [](std::string& o, unsigned char first, size_t left) -> size_t {
        o += '?';
        // Skip the whole UTF-8 sequence of the character.
        size_t n = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        return n < left ? n : left;
    });
    return out;
}

std::string cutCp932(std::string_view cp932, std::size_t maxBytes) {
    std::size_t n = 0;
    while (n < cp932.size()) {
        std::size_t step = isLeadByte(static_cast<unsigned char>(cp932[n])) ? 2 : 1;
        if (n + step > maxBytes) break;
        n += step;
    }
    return std::string(cp932.substr(0, std::min(n, cp932.size())));
}

}  // namespace velk::platform
