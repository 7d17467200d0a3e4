// SPDX-License-Identifier: MIT
// The font files as fontconfig knows them (the desktop).
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>

#include "platform/font_lookup.h"

namespace velk::platform::fontlookup {
namespace {

struct FcPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct FcObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternFree>;

// Fontconfig's configuration belongs to the process, not to one Fonts:
// loaded once, and freed at the end, or leak checkers count it. Reading it
// (tens of XML files) takes milliseconds, so it is read on a thread of its
// own from the first call on (startLookup, early in a start), while the
// start goes on; the first lookup waits for it.
class FontconfigLoad {
public:
    FontconfigLoad() {
        const auto load = [] { return FcInit() == FcTrue; };
        try {
            ready_ = std::async(std::launch::async, load).share();
        } catch (const std::system_error&) {
            // No thread to be had: read when first needed.
            ready_ = std::async(std::launch::deferred, load).share();
        }
    }
    // At the end of the process: after the reading, whenever that ends.
    ~FontconfigLoad() {
        if (ready_.get()) FcFini();
    }
    FontconfigLoad(const FontconfigLoad&) = delete;
    FontconfigLoad& operator=(const FontconfigLoad&) = delete;

    bool ready() const { return ready_.get(); }

private:
    std::shared_future<bool> ready_;
};

const FontconfigLoad& fontconfigLoad() {
    static const FontconfigLoad load;
    return load;
}

bool ensureFontconfig() { return fontconfigLoad().ready(); }

const FcChar8* fcText(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

std::optional<FontFile> fileOfPattern(FcPattern* p) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
    int index = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    return FontFile{reinterpret_cast<const char*>(file), index};
}

}  // namespace

void startLookup() { static_cast<void>(fontconfigLoad()); }

// The installed face with exactly this family name (any of its names, case
// and blanks ignored). Fontconfig always answers with its best guess, so the
// answer's names are checked.
std::optional<FontFile> findFamily(const std::string& utf8Family) {
    if (utf8Family.empty() || !ensureFontconfig()) return std::nullopt;
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fcText(utf8Family));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return std::nullopt;
    const std::string wanted = familyKey(utf8Family);
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (familyKey(reinterpret_cast<const char*>(family)) == wanted) return fileOfPattern(match.get());
    return std::nullopt;
}

// Any installed face that covers Japanese.
std::optional<FontFile> findAnyJapanese() {
    if (!ensureFontconfig()) return std::nullopt;
    FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace:lang=ja")));
    if (!pattern) return std::nullopt;
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return std::nullopt;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &langs) != FcResultMatch ||
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangDifferentLang)
        return std::nullopt;
    return fileOfPattern(match.get());
}

std::vector<std::string> fixedPitchJapaneseFamilies() {
    std::vector<std::string> names;
    if (!ensureFontconfig()) return names;
    FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:outline=true")));
    std::unique_ptr<FcObjectSet, FcObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, static_cast<char*>(nullptr)));
    if (!pattern || !objects) return names;
    std::unique_ptr<FcFontSet, FcFontSetFree> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set) return names;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        // Japanese fixed-pitch faces are "dual": half-width characters are
        // exactly half as wide as full-width ones.
        if (spacing != FC_MONO && spacing != FC_DUAL && spacing != FC_CHARCELL) continue;
        FcChar8* family = nullptr;
        FcChar8* chosen = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            FcChar8* lang = nullptr;
            if (chosen == nullptr) chosen = family;
            if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                std::string_view(reinterpret_cast<const char*>(lang)) == "ja") {
                chosen = family;
                break;
            }
        }
        if (chosen != nullptr) names.emplace_back(reinterpret_cast<const char*>(chosen));
    }
    return names;
}

}  // namespace velk::platform::fontlookup
