// SPDX-License-Identifier: MIT
// loadImage: the tag grammar, finding the bytes (loose file, archive member,
// extracted member), decoding them, and building alpha pictures from masks.
#include "engine/graphics/image_loader.h"

#include <algorithm>
#include <fstream>

#include "archive/archive.h"
#include "archive/codecs.h"
#include "engine/graphics/image_decoders.h"
#include "engine/graphics/scene.h"
#include "engine/core/readers.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::graphics {

using picture::DibBitmap;
using picture::Surface;
using picture::TransMode;

namespace {

using picture::kMaxPictureFileBytes;
// Cell counts beyond the widest picture cannot show anything.
constexpr int kMaxCells = picture::kMaxPictureSide;

// What parseTag hands back to loadImage. The drawing fields go straight into the Surface, so this
// holds just what is still to be loaded. With isText set, `text` counts and fileName stays empty;
// otherwise fileName counts, and maskName too when hasMask is set.
struct ParsedTag {
    std::string fileName;
    bool hasMask = false;
    std::string maskName;
    bool isText = false;
    TextSpriteRequest text;
};

[[noreturn]] void tagError(Engine& e) { shell::reportErrorf(e, "タグエラー", "タグの指定がおかしいです。"); }

// A cursor over the tag: bytes past its end read as 0.
struct TagScanner {
    Engine& e;
    std::string_view tag;
    std::size_t at = 0;

    bool atEnd() const { return at >= tag.size(); }
    char peek() const { return atEnd() ? '\0' : tag[at]; }
    // Without a digit under the cursor the result is 0 and the cursor stays put, so a missing
    // number reads as 0. Long runs of digits are consumed but held at 1'000'000'000; the 64-bit
    // intermediate keeps v * 10 + 9 from overflowing before the cap.
    int number() {
        std::int64_t v = 0;
        while (!atEnd() && tag[at] >= '0' && tag[at] <= '9') {
            v = std::min<std::int64_t>(v * 10 + (tag[at] - '0'), 1'000'000'000);
            ++at;
        }
        return static_cast<int>(v);
    }
    // Moves behind the next `c`; a tag that ends first is malformed.
    void passNext(char c) {
        while (!atEnd() && tag[at] != c) ++at;
        if (atEnd()) tagError(e);
        ++at;
    }
    std::uint32_t colour() {  // after "#"
        const std::uint32_t c = script::readColor(e, tag.substr(std::min(at, tag.size())));
        // The cursor moves six bytes even when fewer are left, so `at` can lie beyond the end.
        // atEnd() allows for that, and calls of substr must clamp the position first, because it
        // throws for one past the size.
        at += 6;
        return c;
    }
};

// Reads "cells,time,mode" or "cells,<t1,t2,...>,mode". For "3,<100,200>,1" the loop stores 100 and
// 200, stops at ">", and the resize makes the list 100, 200, 200.
void parseCellList(TagScanner& sc, Surface& s) {
    // The lower bound of 1 also guarantees that the loop below stores a time, without which back()
    // would have no element to refer to.
    s.cells = std::clamp(sc.number(), 1, kMaxCells);
    sc.passNext(',');
    if (sc.peek() == '<') {
        ++sc.at;
        s.cellTime = -1;
        s.cellTimeList.clear();
        char separator = '\0';
        while (static_cast<int>(s.cellTimeList.size()) < s.cells) {
            s.cellTimeList.push_back(sc.number());
            if (sc.atEnd()) tagError(sc.e);
            separator = sc.tag[sc.at++];
            if (separator == '>') break;
        }
        // The list had at least as many times as there are cells; the surplus is skipped up to the
        // closing bracket.
        if (separator != '>') sc.passNext('>');
        // A list shorter than the cells repeats its last time.
        s.cellTimeList.resize(static_cast<std::size_t>(s.cells), s.cellTimeList.back());
    } else {
        s.cellTime = sc.number();
    }
    sc.passNext(',');
    s.animationMode = static_cast<AnimationMode>(sc.number());
    // Has to follow the reading of the times, since it replaces whatever they left in cellTime,
    // including the -1 of a list.
    if (s.animationMode == AnimationMode::byCommand) s.cellTime = kStillCellTime;
}

// Reads an optional "/width,height,spacing;", then the colours, then the text.
// "/24,24,-2;#FF0000#00FF00Start" asks for glyphs of 24 by 24 with spacing -2 and gives two
// colours, hence two cells, both showing "Start".
void parseTextSprite(TagScanner& sc, ParsedTag& out) {
    TextSpriteRequest& t = out.text;
    if (sc.peek() == '/') {
        ++sc.at;
        t.sized = true;
        t.glyphWidth = sc.number();
        sc.passNext(',');
        t.glyphHeight = sc.number();
        sc.passNext(',');
        // number() knows no sign, so a minus is consumed here. The other numbers of a tag cannot
        // be negative.
        t.spacing = sc.peek() == '-' ? (++sc.at, -sc.number()) : sc.number();
        sc.passNext(';');
    }
    // Once the limit is reached, a further "#" is no longer a colour and becomes part of the text.
    while (sc.peek() == '#' && t.colours.size() < kMaxTextSpriteColours) {
        ++sc.at;
        t.colours.push_back(sc.colour());
    }
    if (t.colours.empty()) shell::reportErrorf(sc.e, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
    std::string_view rest = sc.tag.substr(std::min(sc.at, sc.tag.size()));
    // "$" and a digit name a string variable: "$12" gives the text of variable 12, and whatever
    // follows the digits is dropped. A "$" before anything else is ordinary text.
    if (rest.size() > 1 && rest[0] == '$' && rest[1] >= '0' && rest[1] <= '9') {
        TagScanner number{sc.e, rest, 1};
        t.text = script::strVar(sc.e, number.number());
    } else {
        t.text = std::string(rest);
    }
}

// Sets the drawing fields of `s` from the tag and says what to load.
ParsedTag parseTag(Engine& e, std::string_view tag, Surface& s) {
    ParsedTag out;
    s.transMode = e.images.settings.defaultMode;
    // A tag without the leading colon is a file name as a whole and keeps the default mode.
    if (tag.empty() || tag[0] != ':') {
        out.fileName = std::string(tag);
        return out;
    }
    TagScanner sc{e, tag, 1};
    while (sc.peek() == ' ' || sc.peek() == '\t') ++sc.at;
    switch (sc.peek()) {
        case 'a': s.transMode = TransMode::alpha; ++sc.at; break;
        case 'c': s.transMode = TransMode::copy; ++sc.at; break;
        case 'l': s.transMode = TransMode::leftup; ++sc.at; break;
        case 'r': s.transMode = TransMode::rightup; ++sc.at; break;
        case '#': {
            ++sc.at;
            s.transMode = TransMode::keyColor;
            const std::uint32_t c = sc.colour();
            // The colour is 0xRRGGBB: 0xFF8000 splits into red 255, green 128 and blue 0.
            s.keyRed = static_cast<int>(c >> 16 & 0xFF);
            s.keyGreen = static_cast<int>(c >> 8 & 0xFF);
            s.keyBlue = static_cast<int>(c & 0xFF);
            break;
        }
        case '!':
            ++sc.at;
            s.transMode = TransMode::keyColor;
            s.keyIndex = sc.number();
            break;
        case 'm': {
            ++sc.at;
            // Plain copy is a passing state: applyMask switches to alpha once picture and mask are
            // joined.
            s.transMode = TransMode::copy;
            out.hasMask = true;
            const std::size_t start = sc.at;
            while (!sc.atEnd() && sc.peek() != '/' && sc.peek() != ';') ++sc.at;
            out.maskName = std::string(tag.substr(start, sc.at - start));
            break;
        }
        case 's':
            ++sc.at;
            s.transMode = TransMode::alpha;
            out.isText = true;
            parseTextSprite(sc, out);
            // A text sprite has no file name, so it must leave before the loop below, which
            // demands a ";".
            return out;
        default: break;
    }
    // Up to the ";" that starts the file name; "/" brings a cell list.
    for (;;) {
        if (sc.atEnd()) tagError(e);
        const char c = sc.tag[sc.at];
        if (c == ';') break;
        // Runs when something stands between the mode and the ";", as a cell list does, and so
        // starts the animation clock of such a picture.
        s.lastCellTime = shell::ticks(e);
        if (c == '/') {
            ++sc.at;
            parseCellList(sc, s);
        } else {
            ++sc.at;
        }
    }
    // Whatever follows the first ";" belongs to the name, further semicolons included.
    // ":a/2,500,0;x.bmp" ends as alpha mode, 2 cells of time 500, mode 0 and the file "x.bmp".
    out.fileName = std::string(tag.substr(sc.at + 1));
    return out;
}

// The part behind the last dot, case-folded, so "PIC.JPG" gives "jpg". A path without a dot gives
// an empty string, which matches none of the built-in formats.
std::string extensionOf(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string{} : platform::foldAsciiBytes(path.substr(dot + 1));
}

// An entry's extension is what follows its first "|", as in "name|png". It is compared as it
// stands with the folded extension, so an entry spelt in capitals does not match. The pointer
// refers into the settings and must not outlive them.
const ImagePlugin* pluginFor(const Engine& e, std::string_view extension) {
    const ImageSettings& settings = e.images.settings;
    for (int i = 0; i < settings.pluginCount; ++i) {
        const ImagePlugin& p = settings.plugins[static_cast<std::size_t>(i)];
        const std::size_t bar = p.entry.find('|');
        if (p.served && bar != std::string::npos && std::string_view(p.entry).substr(bar + 1) == extension) return &p;
    }
    return nullptr;
}

bool silenced(const Engine& e) { return e.images.jpegMode || e.images.noLoadError; }

[[noreturn]] void cannotOpen(Engine& e, const std::string& file) {
    shell::reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", file);
}

// decodeFile ignores the result: a file that could not be read or decoded shows up later in
// loadImage as an empty surface.
bool decodeFileBytes(platform::GameFiles& files, std::string_view path,
                     bool (*decoder)(std::span<const std::uint8_t>, DibBitmap&), DibBitmap& out) {
    auto bytes = files.read(path, kMaxPictureFileBytes);
    return bytes && decoder(*bytes, out);
}

// Decodes a file by its extension. `shownName` is the name the scenario gave.
void decodeFile(Engine& e, std::string_view path, const std::string& shownName, DibBitmap& out) {
    const std::string ext = extensionOf(path);
    if (ext == "jpg" || ext == "jpeg") {
        decodeFileBytes(e.files, path, decodeJpeg, out);
    } else if (ext == "spb") {
        archive::loadSpbFile(e.files, path, out);
    } else if (ext == "bmp") {
        out.loadFile(e.files, path);
    } else if (pluginFor(e, ext)) {
        // The registration merely admits the extension; the bytes go to the built-in PNG decoder
        // whichever extension it was.
        decodeFileBytes(e.files, path, decodePng, out);
    } else if (!silenced(e)) {
        // The name from the scenario is shown because `path` may be that of an extracted temporary
        // file.
        cannotOpen(e, shownName);
    }
}

// An archived jpg or bmp member, decoded straight from the archive.
void decodeMember(Engine& e, const archive::ArchiveEntry& member, const std::string& archivePath, bool jpeg,
                  DibBitmap& out) {
    if (!jpeg && member.kind == archive::kindStored) shell::reportErrorf(e, "エラー", "BMPが圧縮されていません");
    std::ifstream in(e.files.resolve(archivePath), std::ios::binary);
    if (!in || !in.seekg(0, std::ios::end)) return;
    const std::streamoff archiveBytes = in.tellg();
    // An offset behind the end must be turned away here, or the unsigned subtraction below would
    // wrap to a huge length.
    if (archiveBytes < member.offset || !in.seekg(member.offset)) return;
    // Only the bytes really there count: a damaged table may claim more.
    const std::uint64_t stored =
        std::min<std::uint64_t>(member.storedLength, static_cast<std::uint64_t>(archiveBytes) - member.offset);
    if (jpeg) {
        if (stored > kMaxPictureFileBytes) return;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stored));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Cut down to what was really read, so that the decoder does not take the zero filling for
        // picture data.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        decodeJpeg(bytes, out);
    } else if (member.kind == archive::kindSpb) {
        archive::decodeSpb(in, stored, out);
    } else {
        // What the stored bytes can expand to bounds the buffer and the
        // rows the bitmap's header may declare, both before allocating.
        const std::uint64_t largest = archive::lzssLargestExpansion(stored);
        if (member.expandedLength > kMaxPictureFileBytes || member.expandedLength > largest) return;
        std::vector<std::uint8_t> bytes(std::size_t{member.expandedLength} + 20);
        const std::size_t n = archive::decodeLzssToMemory(in, static_cast<std::uint32_t>(stored), bytes);
        const std::span<const std::uint8_t> bitmap(bytes.data(), n);
        if (picture::bmpLeastCompleteBytes(bitmap) > largest) return;
        out.loadMemory(bitmap);
    }
}

// Removes an extracted member when the load is over, however it ends.
struct TemporaryFile {
    platform::GameFiles& files;
    std::string path;
    // An empty path means that nothing was extracted and nothing is removed.
    ~TemporaryFile() {
        if (!path.empty()) files.remove(path);
    }
};

// GiveUp makes loadImage return at once. After the other two it goes on to adopt the bitmap, which
// may be empty, and to check the surface.
enum class Found { Bitmap, Nothing, GiveUp };

// Looks for a loose file first, so one in the folder wins over an archived one of the same name.
// Then come members decoded straight from the archive, and last members extracted to a file.
Found findAndDecode(Engine& e, const std::string& file, DibBitmap& out, TemporaryFile& temporary) {
    // Checking mode looks the file up and decodes nothing: a placeholder
    // stands in for the picture.
    if (script::checking(e)) {
        script::checkResource(e, file, silenced(e) || e.images.settings.resetInProgress);
        out.create(2, 2, 24);
        return Found::Bitmap;
    }
    if (e.files.exists(file)) {
        decodeFile(e, file, file, out);
        return Found::Bitmap;
    }
    const auto placeholder = [&out] {
        out.create(2, 2, 24);
        return Found::Bitmap;
    };
    // The last three bytes are compared, not the extension: a name ending in ".jpeg" gives "peg"
    // and takes the extraction route below. The size test keeps the subtraction from wrapping for
    // shorter names.
    const std::string last3 =
        platform::foldAsciiBytes(std::string_view(file).substr(file.size() >= 3 ? file.size() - 3 : 0));
    if (e.archives.enabled && (last3 == "jpg" || last3 == "bmp")) {
        archive::ArchiveEntry entry;
        std::string archivePath;
        if (archive::findArchiveEntry(e.archives, e.files, file, entry, archivePath) >= 0) {
            decodeMember(e, entry, archivePath, last3 == "jpg", out);
            return Found::Bitmap;
        }
        // Asked before silenced(), so during a reset a missing picture becomes the 2 by 2
        // placeholder even in JPEG mode.
        if (e.images.settings.resetInProgress) return placeholder();
        if (silenced(e)) return Found::Nothing;
        shell::reportErrorf(e, "エラー", "VKAアーカイブからファイル%sがみつかりません", file);
    }
    // A copy, because loadResource may put another path in it, while messages need the name the
    // scenario gave.
    std::string extracted = file;
    if (archive::loadResource(e.archives, e.files, extracted)) {
        // Recorded before decoding, so the file is removed even if decodeFile is left by an
        // exception.
        temporary.path = extracted;
        decodeFile(e, extracted, file, out);
        return Found::Bitmap;
    }
    if (e.images.settings.resetInProgress) return placeholder();
    if (silenced(e)) return Found::GiveUp;
    cannotOpen(e, file);
}

// Joins the picture and a separate mask into one alpha picture.
void applyMask(Engine& e, Surface& s, const std::string& maskName) {
    if (s.cells > 1)
        shell::reportErrorf(e, "エラー", "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    const int w = s.cellWidth(), h = s.height;
    Surface mask;
    loadImage(e, mask, maskName);
    if (e.images.jpegMode && mask.empty()) {
        const std::string retry = jpegRetryName(maskName);
        loadImage(e, mask, retry);
        if (mask.empty()) shell::reportError(e, platform::sj("ロードエラー(JPEGMODE)"), retry);
    }
    Surface joined;
    // Twice as wide, with the picture on the left and the mask on the right: 100 by 50 becomes 200
    // by 50. The detour through `joined` is needed because `s` is a source of the copy and loses
    // its pixels in the reset.
    joined.create(2 * w, h);
    picture::copyRect(joined, 0, 0, w, h, s, 0, 0);
    picture::copyRect(joined, w, 0, w, h, mask, 0, 0);
    s.reset();
    s.create(2 * w, h);
    picture::copyRect(s, 0, 0, 2 * w, h, joined, 0, 0);
    s.transMode = TransMode::alpha;
}

}  // namespace

void loadImage(Engine& e, Surface& s, std::string_view tag) {
    // The tag text alone decides; no file is looked at again. The test for an empty name keeps an
    // empty tag from matching a surface that holds no named picture.
    if (!s.name.empty() && s.name == tag) {
        s.cell = 0;
        return;
    }
    // Must come before parseTag, which writes the new drawing fields into `s`.
    s.reset();
    ParsedTag parsed = parseTag(e, tag, s);
    if (parsed.isText) {
        s.lastCellTime = shell::ticks(e);
        // At least 1, since parseTextSprite reports an error for a tag without colours.
        s.cells = static_cast<int>(parsed.text.colours.size());
        s.cell = 0;
        s.cellTime = kStillCellTime;
        s.animationMode = AnimationMode::byCommand;
        renderTextSprite(e, s, parsed.text);
        if (!s.empty()) s.name = std::string(tag);
        return;
    }
    // Logged before the search, so names that turn out to be missing are in the log too.
    if (e.save.fileLogOn) script::addToLog(e.script.fileLog, script::normaliseLogName(parsed.fileName));
    DibBitmap bitmap;
    // Lives until loadImage returns, so an extracted file stays in place while it is being
    // decoded.
    TemporaryFile temporary{e.files, {}};
    if (findAndDecode(e, parsed.fileName, bitmap, temporary) == Found::GiveUp) return;
    s.adopt(std::move(bitmap));
    if (parsed.hasMask && !s.empty()) applyMask(e, s, parsed.maskName);
    // In JPEG mode the surface stays empty without a message, which is the sign loadImageJpegRetry
    // and applyMask wait for before trying the other name.
    if (!e.images.jpegMode && s.empty()) shell::reportErrorf(e, "エラー", "ロード失敗!");
    // Only a picture that is there is found again by its tag; a mask
    // picture is put together anew each time.
    if (!s.empty() && !parsed.hasMask) s.name = std::string(tag);
}

// Changes the letters after the last dot one at a time: in "pic.bmp" b becomes j, m becomes p and
// p becomes g, giving "pic.jpg". Only lower-case letters are matched, so "pic.BMP" comes back
// unchanged, as do "pic.jpg" and a tag without a dot. A whole tag works as well, since the dot is
// sought from the end.
std::string jpegRetryName(std::string_view tag) {
    std::string out(tag);
    std::size_t i = out.rfind('.');
    if (i == std::string::npos) return out;
    const auto byteIs = [&out](std::size_t at, char c) { return at < out.size() && out[at] == c; };
    if (byteIs(i + 1, 'b')) {
        out[i + 1] = 'j';
        i += 2;
    } else {
        i += 1;
    }
    if (byteIs(i, 'm')) {
        out[i] = 'p';
        i += 1;
    }
    if (byteIs(i, 'p')) out[i] = 'g';
    return out;
}

void loadImageJpegRetry(Engine& e, Surface& s, std::string_view tag) {
    loadImage(e, s, tag);
    if (!e.images.jpegMode || !s.empty()) return;
    const std::string retry = jpegRetryName(tag);
    // On success the surface is named after the retry tag. Asking for the original tag again
    // therefore goes through both attempts anew.
    loadImage(e, s, retry);
    if (s.empty()) shell::reportError(e, platform::sj("ロードエラー(JPEGMODE)"), retry);
}

}  // namespace velk::graphics
