// SPDX-License-Identifier: MIT
// The packed scenario: text-mode contents, UTF-8 scenario files taken to
// cp932, and the XOR with the key that packs and unpacks the files.
#include "archive/scenario_pack.h"

#include <algorithm>
#include <string_view>

#include "platform/encoding.h"

#include "archive/scenario_keys.h"

namespace velk::archive {

std::string textModeContent(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if (c == 0x1A) break;
        // Drops a CR only when an LF follows directly: CR CR LF becomes CR LF, and a CR that is
        // the last byte stays.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

namespace {

// The code point of the UTF-8 sequence at the start of `s`; 0 when there is
// none.
std::uint32_t codePointAt(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) return lead;
    // The lead byte's high bits give the length; the rest of it starts the value.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as not UTF-8; this also keeps the reads
    // below inside `s`.
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        cp = cp << 6 | (b(i) & 0x3Fu);
    }
    return cp;
}

// The length of the UTF-8 sequence led by `lead`; 0 for a byte that leads
// none.
std::size_t sequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Characters whose cp932 form is an ASCII byte with a meaning of its own in
// a scenario, and the full-width character an author means by them.
struct MeantCharacter {
    std::string_view written;  // UTF-8
    std::uint32_t writtenCode;
    std::string_view meant;  // UTF-8
    std::uint32_t meantCode;
};
constexpr MeantCharacter kMeant[] = {
    {"\xC2\xA5", 0x00A5, "\xEF\xBF\xA5", 0xFFE5},      // ¥, which Linux keyboards type, as ￥ (not \)
    {"\xE2\x80\xBE", 0x203E, "\xEF\xBF\xA3", 0xFFE3},  // ‾ as ￣ (not ~)
};

// `text` with the characters of kMeant replaced, each replacement noted.
std::string replaceMeant(std::string_view text, std::vector<ScenarioTextMapping>* mapped) {
    std::string out;
    out.reserve(text.size());
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') ++line;
        const MeantCharacter* hit = nullptr;
        for (const MeantCharacter& m : kMeant)
            if (text.substr(i, m.written.size()) == m.written) hit = &m;
        if (hit) {
            out += hit->meant;
            if (mapped) mapped->push_back({line, hit->writtenCode, hit->meantCode});
            i += hit->written.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

bool looksLikeUtf8(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool beyondAscii = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(static_cast<std::uint8_t>(text[i]));
        if (n == 0 || codePointAt(text.substr(i)) == 0) return false;
        beyondAscii |= n > 1;
        i += n;
    }
    return beyondAscii;
}

std::variant<std::vector<std::uint8_t>, ScenarioTextFailure> scenarioFileText(
    std::span<const std::uint8_t> bytes, bool utf8, std::vector<ScenarioTextMapping>* mapped) {
    static constexpr std::uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
    const bool marked = bytes.size() >= 3 && std::equal(std::begin(kMark), std::end(kMark), bytes.begin());
    if (!marked && !utf8) return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    const std::string text = replaceMeant(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + (marked ? 3 : 0), bytes.size() - (marked ? 3 : 0)),
        mapped);
    platform::Cp932Conversion c = platform::convertUtf8ToCp932(text);
    if (c.failedAt) {
        const std::size_t at = std::min(*c.failedAt, text.size());
        ScenarioTextFailure f;
        f.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        f.codePoint = codePointAt(std::string_view(text).substr(at));
        // The whole lines before the failing one convert: they come before
        // the first failure.
        const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
        if (lineStart != std::string::npos && at > 0) {
            const platform::Cp932Conversion head = platform::convertUtf8ToCp932(std::string_view(text).substr(0, lineStart + 1));
            f.before.assign(head.text.begin(), head.text.end());
        }
        return f;
    }
    return std::vector<std::uint8_t>(c.text.begin(), c.text.end());
}

void scrambleScenario(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) b ^= kScenarioKey;
}

std::string unpackScenario(std::span<const std::uint8_t> packed) {
    std::string text;
    text.reserve(packed.size() + 1);
    for (std::uint8_t b : packed) text.push_back(static_cast<char>(b ^ kScenarioKey));
    // Appended after the XOR, so it is a plain LF; empty input gives just this LF.
    text.push_back('\n');
    return text;
}

}  // namespace velk::archive
