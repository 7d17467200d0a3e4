// SPDX-License-Identifier: MIT
// Writes the cp932 tables of the web build from this machine's iconv: every
// character cp932 decodes, and every Unicode character it encodes, exactly
// as the desktop build's converter does, so that both builds turn the same
// bytes into the same text. Run on the build machine, not in the browser:
//
//   cp932_table_gen OUTPUT.cpp
#include <iconv.h>

#include <cstdio>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// An iconv descriptor, closed at the end.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The converted bytes of `in`, or nothing when iconv refuses any of it.
bool convert(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, sizeof buffer - dstLeft);
    return true;
}

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The one code point of a UTF-8 text, or 0 when it holds more or none.
char32_t singleCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t n = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
    if (s.size() != n) return 0;
    char32_t c = n == 1 ? b(0) : b(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (b(i) & 0x3F);
    return c;
}

// What goes before entry n of a list written `perLine` to a line.
const char* separator(int n, int perLine) { return n == 0 ? "\n    " : n % perLine != 0 ? "," : ",\n    "; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_table_gen OUTPUT.cpp\n");
        return 2;
    }
    const Converter decoder("UTF-8", "CP932");
    const Converter encoder("CP932", "UTF-8");
    if (!decoder.valid() || !encoder.valid()) {
        std::fprintf(stderr, "cp932_table_gen: this iconv has no CP932\n");
        return 1;
    }
    iconv_t decode = decoder.get();
    iconv_t encode = encoder.get();
    // Decoding: one entry per byte and per lead and trail byte pair; 0 where
    // the bytes are not a character.
    std::vector<std::uint32_t> single(256, 0);
    std::vector<std::uint32_t> pairs(256 * 256, 0);
    std::string out;
    for (int b = 1; b < 256; ++b)
        if (convert(decode, std::string(1, static_cast<char>(b)), out)) single[b] = singleCodePoint(out);
    for (int lead = 0x80; lead < 256; ++lead) {
        if (single[lead] != 0) continue;
        for (int trail = 1; trail < 256; ++trail) {
            const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
            if (convert(decode, in, out)) pairs[lead * 256 + trail] = singleCodePoint(out);
        }
    }
    // Encoding: every code point with a cp932 form (several may share one).
    std::map<char32_t, std::uint16_t> encoded;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (!convert(encode, utf8Of(c), out) || out.size() > 2) continue;
        // Some characters (the tags U+E0000...) are converted to nothing.
        if (out.empty()) {
            encoded[c] = 0;
            continue;
        }
        const auto b0 = static_cast<unsigned char>(out[0]);
        encoded[c] = out.size() == 1 ? b0 : static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::fprintf(stderr, "cp932_table_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by web/cp932_table_gen from the build machine's iconv; not edited by hand.\n");
    std::fprintf(f, "#include \"platform/cp932_table.h\"\n\n");
    std::fprintf(f, "#include <array>\n\nnamespace velk::platform::cp932 {\nnamespace {\n\n");
    std::fprintf(f, "constexpr std::array<char32_t, 256> kSingleTable = {");
    for (int b = 0; b < 256; ++b) std::fprintf(f, "%s0x%X", separator(b, 16), single[b]);
    int pairCount = 0;
    for (std::uint32_t code : pairs) pairCount += code != 0;
    std::fprintf(f, "};\n\nconstexpr std::array<PairEntry, %d> kPairTable = {{", pairCount);
    int n = 0;
    for (int i = 0; i < 256 * 256; ++i)
        if (pairs[i] != 0) std::fprintf(f, "%s{0x%X,0x%X}", separator(n++, 8), i, pairs[i]);
    std::fprintf(f, "}};\n\nconstexpr std::array<EncodeEntry, %zu> kEncodeTable = {{", encoded.size());
    n = 0;
    for (const auto& [c, bytes] : encoded) std::fprintf(f, "%s{0x%X,0x%X}", separator(n++, 8), c, bytes);
    std::fprintf(f, "}};\n\n}  // namespace\n\n");
    std::fprintf(f, "const std::span<const char32_t, 256> kSingle{kSingleTable};\n");
    std::fprintf(f, "const std::span<const PairEntry> kPairs{kPairTable};\n");
    std::fprintf(f, "const std::span<const EncodeEntry> kEncode{kEncodeTable};\n\n");
    std::fprintf(f, "}  // namespace velk::platform::cp932\n");
    std::fclose(f);
    return 0;
}
