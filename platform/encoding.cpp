// SPDX-License-Identifier: MIT
#include "platform/encoding.h"

#include <algorithm>

#include <array>
#include <cerrno>
#include <utility>

#ifdef VELK_CP932_TABLES
#include "platform/cp932_table.h"
#else
#include <iconv.h>
#endif

namespace velk::platform {
namespace {

#ifdef VELK_CP932_TABLES
// The browser build's C library knows Shift_JIS but not cp932's additions
// (NEC and IBM characters, the user area), and maps some characters apart:
// its converter is made of tables taken from the desktop's iconv instead,
// with iconv's behaviour at bad input (`run` below is the same contract).

// The code point that begins `in` and its length in bytes; nothing for what
// a strict UTF-8 reader refuses: a stray or missing continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF.
std::optional<std::pair<char32_t, std::size_t>> readUtf8(std::string_view in) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char first = b(0);
    if (first < 0x80) return std::pair<char32_t, std::size_t>{first, 1};
    std::size_t n = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        n = 2, c = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        n = 3, c = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        n = 4, c = first & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (in.size() < n) return std::nullopt;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return std::pair<char32_t, std::size_t>{c, n};
}

class Converter {
public:
    enum class Direction { FromCp932, ToCp932 };
    explicit Converter(Direction d) : direction_(d) {}
    bool valid() const { return true; }

    // Converts the whole input. `onBad` is called with the number of input
    // bytes left when the input holds a byte sequence with no conversion;
    // it returns how many to skip, 0 to give up.
    template <typename OnBad>
    bool run(std::string_view in, std::string& out, OnBad onBad) {
        out.clear();
        std::size_t at = 0;
        while (at < in.size()) {
            const std::string_view rest = in.substr(at);
            std::size_t used = direction_ == Direction::FromCp932 ? decodeOne(rest, out) : encodeOne(rest, out);
            if (used == 0) {
                used = onBad(out, static_cast<unsigned char>(rest[0]), rest.size());
                if (used == 0) return false;
            }
            at += used;
        }
        return true;
    }

private:
    // Each converts the character that begins `in` and returns its length,
    // or 0 when it has no conversion.
    static std::size_t decodeOne(std::string_view in, std::string& out) {
        const auto first = static_cast<unsigned char>(in[0]);
        if (first < 0x80) {
            out += static_cast<char>(first);
            return 1;
        }
        if (const char32_t c = cp932::kSingle[first]; c != 0) {
            appendUtf8(out, c);
            return 1;
        }
        if (in.size() < 2) return 0;
        const std::optional<char32_t> c = cp932::decodePair(first, static_cast<unsigned char>(in[1]));
        if (!c) return 0;
        appendUtf8(out, *c);
        return 2;
    }
    static std::size_t encodeOne(std::string_view in, std::string& out) {
        const auto read = readUtf8(in);
        if (!read) return 0;
        const auto [code, length] = *read;
        if (code < 0x80) {
            out += static_cast<char>(code);
            return length;
        }
        const std::optional<std::uint16_t> bytes = cp932::encode(code);
        if (!bytes) return 0;
        if (*bytes == 0) return length;
        if (*bytes > 0xFF) out += static_cast<char>(*bytes >> 8);
        out += static_cast<char>(*bytes & 0xFF);
        return length;
    }

    Direction direction_;
};

Converter& fromCp932() {
    thread_local Converter conv(Converter::Direction::FromCp932);
    return conv;
}
Converter& toCp932() {
    thread_local Converter conv(Converter::Direction::ToCp932);
    return conv;
}

#else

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
#endif

// Both encodings keep the ASCII range as it is (cp932 too: 0x5C is the
// backslash and 0x7E the tilde), so ASCII text, most file names among it,
// skips the converter, which costs far more to open than such text to copy.
bool allAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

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

#ifdef VELK_CP932_TABLES
std::optional<char32_t> cp932::decodePair(unsigned char lead, unsigned char trail) {
    const auto bytes = static_cast<std::uint16_t>(lead << 8 | trail);
    const auto it = std::lower_bound(kPairs.begin(), kPairs.end(), bytes,
                                     [](const PairEntry& e, std::uint16_t b) { return e.bytes < b; });
    if (it == kPairs.end() || it->bytes != bytes) return std::nullopt;
    return it->code;
}

std::optional<std::uint16_t> cp932::encode(char32_t code) {
    const auto it = std::lower_bound(kEncode.begin(), kEncode.end(), code,
                                     [](const EncodeEntry& e, char32_t c) { return e.code < c; });
    if (it == kEncode.end() || it->code != code) return std::nullopt;
    return it->bytes;
}
#endif

}  // namespace velk::platform
