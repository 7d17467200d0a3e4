// SPDX-License-Identifier: MIT
// Writes the seed corpus and the dictionary of every fuzz target, made with
// the tests' own writers and the engine's own tables, so that nothing binary
// is kept in the tree:
//   velk_fuzz_seeds OUT SOURCE_DIR
// gives OUT/TARGET/... (one file per seed) and OUT/TARGET.dict.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/codecs.h"
#include "archive/scenario_pack.h"
#include "engine/graphics/effect_hook.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/picture_tool_commands.h"
#include "engine/graphics/screen_commands.h"
#include "engine/commands/archive_commands.h"
#include "engine/commands/control_flow.h"
#include "engine/app/interpreter.h"
#include "engine/core/variables.h"
#include "engine/commands/shell_commands.h"
#include "engine/text/text_module.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/save_scenario.h"
#include "platform/encoding.h"
#include "tests/effects/cursor_files.h"
#include "tests/graphics/encoders.h"
#include "tests/graphics/png_writer.h"
#include "tests/save/save_layout.h"
#include "tests/sound/sound_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Copies by the string's length and does not stop at a zero byte, so binary seeds and tokens with
// zeros inside come through whole.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Creates the missing folders first, so no caller has to prepare OUT or a target's folder. A file
// of the same name is replaced, while files of other names in the folder stay. Binary mode keeps
// line endings and zero bytes as given.
void write(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The seeds of one target, numbered in order.
struct Corpus {
    // Nothing creates this folder until the first add, so a target that gets no seeds gets no
    // folder either.
    fs::path folder;
    // The number the next seed will take. It rises only in add, so a seed that is skipped leaves
    // no gap and the later ones move down by one.
    int count = 0;
    void add(const Bytes& bytes) { write(folder / ("seed" + std::to_string(count++)), bytes); }
    void add(const std::string& text) { add(bytesOf(text)); }
};

// A dictionary in libFuzzer's format: one quoted token a line.
void writeDictionary(const fs::path& file, const std::vector<std::string>& tokens) {
    // Printable characters stay as they are and the rest become hex escapes. The four bytes 28 00
    // 00 00, for example, are written as "(\x00\x00\x00", because 0x28 is a bracket.
    std::ostringstream out;
    for (const std::string& token : tokens) {
        out << '"';
        for (const char c : token) {
            // Where char is signed, 0xFF would be negative: it would pass the test for control
            // characters and print as eight hex digits. The unsigned value keeps the range test
            // right and the output at two digits.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out << '\\' << c;
            } else if (u < 0x20 || u >= 0x7F) {
                // Room for the backslash, the x, two digits and the terminating zero; u is at most
                // 255, so two digits are enough.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                out << hex;
            } else {
                out << c;
            }
        }
        out << "\"\n";
    }
    const std::string text = out.str();
    write(file, bytesOf(text));
}

// A colour ramp with random noise of 0 to levels - 1 on each channel, wrapped to a byte. Pixel (6,
// 2), channel 1, starts from 240 + 26 + 70 = 336, which wraps to 80 before noise. With levels at 1
// the noise is zero and the seed makes no difference. levels must be at least 1, as it is the
// divisor. The same arguments give the same picture on every run.
velk::picture::Surface noise(int w, int h, unsigned seed, int levels) {
    velk::picture::Surface s;
    s.create(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) s.pixel(x, y)[k] = static_cast<std::uint8_t>((x * 40 + y * 13 + k * 70 + static_cast<int>(rng() % static_cast<unsigned>(levels))) & 0xFF);
    return s;
}

// A picture whose colour table and pixel bytes are both random but fixed by the seed. Colours are
// drawn before pixels, so another order of the two loops would change every file.
Bytes bmpFile(int w, int h, int bits, unsigned seed, bool topDown = false) {
    velk::picture::DibBitmap b;
    b.create(w, h, bits);
    std::mt19937 rng(seed);
    // Values in a braced list are evaluated from left to right, so the three draws land in the
    // same channels with any compiler.
    for (auto& q : b.colorTable) q = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), 0};
    for (auto& p : b.pixels) p = static_cast<std::uint8_t>(rng());
    Bytes file = b.encode();
    if (topDown) {
        // The height field of a BMP lies 22 bytes in: 14 of file header, then 4 of header size and
        // 4 of width. A negative height marks rows stored from the top. Only the header changes
        // here, so the same pixel rows are read in the opposite order.
        const std::int32_t negative = -h;
        // Copied bytewise because offset 22 is not a multiple of four, so the field cannot be
        // written through an int pointer.
        std::memcpy(file.data() + 22, &negative, 4);
    }
    return file;
}

void bmpSeeds(Corpus& c) {
    // Raised with each file, so the 18 combinations of depth and size below all have different
    // contents.
    unsigned seed = 1;
    // The odd sizes exercise row padding, since BMP rows are filled up to four bytes: 3 pixels of
    // 24 bits take 9 bytes and are stored as 12, and 9 pixels of 1 bit take 2 bytes and are stored
    // as 4.
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{9, 5}}) c.add(bmpFile(w, h, bits, seed++));
    c.add(bmpFile(4, 3, 24, 99, true));
    Bytes compressed = bmpFile(4, 4, 8, 7);
    // The compression field is at offset 30, and 1 declares 8-bit run-length coding. The pixel
    // bytes stay random, so a reader that follows the header meets arbitrary runs.
    compressed[30] = 1;
    c.add(compressed);
}

void jpegSeeds(Corpus& c) {
    using velk::graphics::testing::encodeJpeg;
    // JPEG works in blocks of 8 by 8. At 17 by 9 each side is one pixel past a full block, which
    // leaves partly filled blocks at the right and bottom, while the flat picture fills exactly
    // one block.
    const velk::picture::Surface small = noise(17, 9, 3, 40), flat = noise(8, 8, 4, 1);
    c.add(encodeJpeg(small, false, 90));
    c.add(encodeJpeg(small, true, 75));
    c.add(encodeJpeg(small, false, 80, true));
    c.add(encodeJpeg(flat, true, 50, true));
    c.add(encodeJpeg(noise(33, 20, 5, 255), false, 60));
}

void pngSeeds(Corpus& c) {
    using namespace velk::graphics::testing;
    struct Format {
        PngColour colour;
        int depth;
    };
    std::mt19937 rng(11);
    // Numbers the 16 pictures, 8 formats each plain and interlaced, and varies them: widths run
    // from 5 to 8 and heights from 3 to 5. Picture 5, for example, is 5 + 1 = 6 wide and 3 + 2 = 5
    // high. The small heights matter for interlacing, whose third pass begins at row 4 and is
    // therefore empty in pictures 3 or 4 rows high.
    unsigned n = 0;
    for (const Format f : {Format{PngColour::grey, 1}, Format{PngColour::grey, 16}, Format{PngColour::rgb, 8},
                           Format{PngColour::rgb, 16}, Format{PngColour::palette, 4}, Format{PngColour::greyAlpha, 8},
                           Format{PngColour::rgba, 8}, Format{PngColour::rgba, 16}})
        for (const bool interlaced : {false, true}) {
            PngPicture p{f.colour, f.depth, 5 + static_cast<int>(n % 4), 3 + static_cast<int>(n % 3), interlaced, {}, {}, {}};
            const int channels = pngChannels(f.colour);
            for (int i = 0; i < p.width * p.height * channels; ++i)
                p.samples.push_back(static_cast<std::uint16_t>(rng() & ((1u << f.depth) - 1)));
            if (f.colour == PngColour::palette) {
                // Sixteen entries match the 4-bit depth of the one palette format above. A deeper
                // palette format would need more entries here, or its samples could point past the
                // end.
                for (int i = 0; i < 16; ++i) p.palette.push_back({static_cast<std::uint8_t>(i * 16), 7, static_cast<std::uint8_t>(255 - i)});
                // Alpha for the first three entries only; PNG treats palette entries beyond the
                // list as opaque.
                p.trns = {0, 128, 255};
            }
            // For RGB this chunk names a single transparent colour with two bytes per channel,
            // here (1, 2, 3).
            if (f.colour == PngColour::rgb && f.depth == 8) p.trns = {0, 1, 0, 2, 0, 3};
            // Every third picture carries a text chunk: keyword "a", a zero as separator, then
            // "b". The explicit length 3 is needed because the string would otherwise end at that
            // zero.
            c.add(pngFile(p, n % 3 == 0 ? std::vector<std::pair<std::string, Bytes>>{{"tEXt", bytesOf(std::string("a\0b", 3))}}
                                        : std::vector<std::pair<std::string, Bytes>>{}));
            ++n;
        }
}

void spbSeeds(Corpus& c) {
    // The three noise levels range from a pure ramp to nearly full noise, so neighbouring values
    // differ by little in one picture and by a lot in another. Sizes begin at a single pixel and
    // include a single column.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 5}, std::pair{2, 3}, std::pair{13, 11}})
        for (int levels : {1, 3, 255}) c.add(velk::archive::encodeSpb(noise(w, h, static_cast<unsigned>(w * h), levels).view()));
}

void lzssSeeds(Corpus& c) {
    c.add(velk::archive::encodeLzss(bmpFile(9, 5, 8, 2)));
    // One long run of the same byte, then a short repeating pattern whose last letter breaks the
    // repeat.
    c.add(velk::archive::encodeLzss(bytesOf(std::string(300, 'a') + "abcabcabcabd")));
    std::mt19937 rng(5);
    Bytes random(200);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    // Added unpacked as well: the fuzz target both decodes its input as packed data and packs it
    // as plain data, so raw bytes are useful to either half.
    c.add(random);
    c.add(velk::archive::encodeLzss(random));
}

// One member of each storage kind, with several file types. archiveSeeds picks members by index,
// so new ones belong at the end. For stored and LZSS members the last field is the length before
// packing, such as 12 for "RIFF....WAVE"; the SPB member has 0.
std::vector<velk::graphics::testing::ArchiveMember> sampleMembers() {
    const Bytes eight = bmpFile(6, 4, 8, 3);
    const Bytes jpeg = velk::graphics::testing::encodeJpeg(noise(16, 8, 1, 20), false, 80);
    return {{"pics\\a.bmp", velk::archive::kindSpb, velk::archive::encodeSpb(noise(7, 5, 2, 30).view()), 0},
            {"b.bmp", velk::archive::kindLzss, velk::archive::encodeLzss(eight), static_cast<std::uint32_t>(eight.size())},
            {"c.jpg", velk::archive::kindStored, jpeg, static_cast<std::uint32_t>(jpeg.size())},
            {"d.txt", velk::archive::kindStored, bytesOf("hello"), 5},
            {"e.wav", velk::archive::kindLzss, velk::archive::encodeLzss(bytesOf("RIFF....WAVE")), 12}};
}

void archiveSeeds(Corpus& c) {
    const auto members = sampleMembers();
    c.add(velk::graphics::testing::archiveBytes(members));
    c.add(velk::graphics::testing::archiveBytes({members[0]}));
    c.add(velk::graphics::testing::archiveBytes({members[1], members[3]}));
}

// Appends the highest byte first, so 0x1234 becomes 00 00 12 34. The cast drops everything above
// the low eight bits after each shift.
void putBig32(Bytes& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void plainArchiveSeeds(Corpus& c) {
    // Count, data start, then name, zero, offset, length per entry.
    const std::vector<std::pair<std::string, std::string>> members = {{"a.txt", "first"}, {"dir\\b.dat", "second member"}};
    Bytes table, data;
    // The count takes two bytes, high byte first. The high one is fixed at zero, so this list must
    // stay below 256 members.
    table.push_back(0);
    table.push_back(static_cast<std::uint8_t>(members.size()));
    // The data begins after the whole table: 2 bytes of count and 4 of this field, then for each
    // entry its name and 9 more bytes, one zero and two 32-bit numbers. Here that is 6 + (5 + 9) +
    // (9 + 9) = 38. It has to be summed beforehand because it is written ahead of the entries.
    std::uint32_t start = 6;
    for (const auto& [name, content] : members) start += static_cast<std::uint32_t>(name.size()) + 9;
    putBig32(table, start);
    for (const auto& [name, content] : members) {
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
        // Taken before the content is appended, so it is the distance from the start of the data:
        // 0 for the first member and 5, the length of "first", for the second.
        putBig32(table, static_cast<std::uint32_t>(data.size()));
        putBig32(table, static_cast<std::uint32_t>(content.size()));
        data.insert(data.end(), content.begin(), content.end());
    }
    table.insert(table.end(), data.begin(), data.end());
    c.add(table);
}

// Text that cannot be converted is returned as its UTF-8 bytes, so a seed is still written.
std::string cp932(const std::string& utf8) { return velk::platform::utf8ToCp932(utf8).value_or(utf8); }

// Small games that meet the interpreter's main paths.
std::vector<std::string> scenarios(const fs::path& source) {
    // The demo game comes first when it can be read and keeps its bytes unconverted. If it is
    // absent the text is empty and is left out, and the small games take the lower numbers.
    std::vector<std::string> out;
    std::ifstream demo(source / "examples" / "demo" / "0.txt", std::ios::binary);
    std::stringstream text;
    text << demo.rdbuf();
    if (!text.str().empty()) out.push_back(text.str());
    out.push_back(cp932("*define\ngame\n*start\nこんにちは@\n二行目\\\nend\n"));
    out.push_back(cp932("*define\nnumalias a,3\ngame\n*start\nmov %a,5\nadd %a,2\nif %a==7 goto *ok\nend\n*ok\n"
                        "mov $1,\"文字\"\nfor %2=1 to 3\nprint 1\nnext\ngosub *sub\nend\n*sub\nreturn\n"));
    out.push_back(cp932("*define\neffect 2,10,500\ngame\n*start\nbg white,2\nlsp 1,\":s#ff0000#00ff00あい\",10,10\n"
                        "print 1\nselect \"はい\",*yes,\"いいえ\",*no\n*yes\ncsp 1\nend\n*no\nwait 100\nend\n"));
    out.push_back(cp932("*define\nvka\nspi \"x.spi|png\"\ngame\n*start\nld c,\":a;x.bmp\",1\nsetcursor 0,\"c.cur\",0,0\n"
                        "textclear\nclick\nend\n"));
    return out;
}

// Read from the engine's own tables, so a command added to one of them reaches the dictionary
// without a change here. A whole new table has to be added to the list.
std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (std::span<const velk::script::CommandEntry> table :
         {velk::script::controlFlowCommands(), velk::script::variableCommands(), velk::script::interpreterCommands(),
          velk::shell::shellCommands(), velk::script::archiveCommands(), velk::text::textCommands(),
          velk::graphics::imageCommands(), velk::graphics::sceneCommands(), velk::graphics::effectCommands(),
          velk::graphics::screenCommands(), velk::graphics::pictureToolCommands()})
        for (const velk::script::CommandEntry& entry : table) names.emplace_back(entry.name);
    return names;
}

// A file that cannot be opened gives an empty result, which the callers use as the sign that it
// was not made.
Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saves of the save target's game: written by the engine playing it, and
// built from the field table with values a game may hold.
void saveSeeds(Corpus& c) {
    // The engine plays the game from this shared folder and leaves its saves there. Clearing it
    // first ensures that a save found afterwards comes from this run, and clearing it again below
    // leaves nothing for movieSeeds, which uses the same folder.
    velk::fuzz::clearGameFolder();
    const std::string game = velk::fuzz::saveGame(false);
    write(velk::fuzz::gameFolder() / "0.txt", bytesOf(game));
    velk::fuzz::runBudgeted(velk::fuzz::playerActions());
    for (const char* slot : {"save1.dat", "save2.dat"}) {
        const Bytes saved = readFile(velk::fuzz::gameFolder() / slot);
        // A missing save is reported but does not stop the program; the other slot and the built
        // saves are still added.
        if (saved.empty()) std::fprintf(stderr, "velk_fuzz_seeds: the save game wrote no %s\n", slot);
        else c.add(saved);
    }
    velk::fuzz::clearGameFolder();

    using velk::testing::SaveImage;
    // The line numbers set below point into the text that saveGame gives, so a change to that game
    // has to be followed here.
    SaveImage plain;
    plain.line = 12;  // "あいう", where the first save point is taken
    plain.arrayElements = {1, 2, 3, 4};
    c.add(plain.encode());
    // A copy, so the four array elements carry over and only the fields set below differ.
    SaveImage busy = plain;
    busy.originX = 20;
    busy.originY = 300;
    busy.columns = 20;
    busy.rows = 4;
    busy.x1 = 10;
    busy.y1 = 290;
    busy.x2 = 629;
    busy.y2 = 470;
    busy.cursor0Relative = 0;
    busy.cursor0X = 600;
    busy.cursor0Y = 440;
    busy.background = "white";
    busy.sprites[1] = {":s#ff0000あい", 10, 10, 1, 0};
    busy.numbers[3] = 33;
    busy.strings[4] = "x";
    busy.stack = {30};
    busy.monochrome = 1;
    busy.monochromeColor = {255, 128, 0};
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, a, b and c would become part of the number.
    busy.log = "\x01" "abc" "\x01";
    // Equal to the log's length: one marker byte, three letters and one more marker byte.
    busy.logPosition = 5;
    busy.line = 14;  // the page that ends with a click
    c.add(busy.encode());
}

// Wave files as the sound tests write them: PCM of each width, rate and
// channel count the reader plays, and other format tags for FFmpeg.
void waveSeeds(Corpus& c) {
    using namespace velk::testing;
    c.add(sineWav(0.02, 441, 0.5));
    c.add(sineWav(0.02, 441, 0.5, 22050, 2));
    // The 200 bytes announced here are the 200 one-byte samples appended below, so header and data
    // agree.
    std::string eightBit = wavHeader(11025, 1, 8, 200);
    // Eight-bit PCM is unsigned with silence at 128. This ramp repeats every 40 samples, from 128
    // - 20 = 108 up to 128 + 19 = 147.
    for (int i = 0; i < 200; ++i) eightBit.push_back(static_cast<char>(128 + (i % 40) - 20));
    c.add(eightBit);
    // A data chunk that says more than the file holds.
    std::string cut = sineWav(0.01, 441, 0.5, 8000);
    cut.resize(cut.size() - 20);
    c.add(cut);
    // IEEE float (tag 3) and A-law (tag 6): played by FFmpeg.
    for (const int tag : {3, 6}) {
        // The sample width has to suit the tag: the same 400 bytes are 100 float samples or 400
        // A-law samples.
        const int bits = tag == 3 ? 32 : 8;
        std::string other = wavHeader(8000, 1, bits, 400);
        // Overwrites the low byte of the format tag, which follows 12 bytes of RIFF header and 8
        // of chunk header. Both tags fit in one byte, so the high byte can stay zero.
        other[20] = static_cast<char>(tag);
        for (int i = 0; i < 400; ++i) other.push_back(static_cast<char>(i * 7));
        c.add(other);
    }
}

// Movies and compressed sounds as the video and sound tests make them: with
// the ffmpeg program, from its test sources. Nothing when it is missing.
void movieSeeds(Corpus& c) {
    // The game folder serves as scratch space for the made files and is cleared at the end, so no
    // game may depend on it during this function.
    const fs::path folder = velk::fuzz::gameFolder();
    // Half a second at 10 frames a second gives five small frames, which keeps the seeds short.
    const std::string picture = "-f lavfi -i \"testsrc=size=32x24:rate=10:duration=0.5\" ";
    const std::string tone = "-f lavfi -i \"sine=frequency=440:duration=0.5\" ";
    const std::string toneLow = "-f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=0.3\" ";
    struct Made {
        const char* name;
        std::string inputs;
        const char* options;
    };
    // MPEG-1 allows only a fixed set of frame rates and 10 is not one of them, so the first entry
    // raises it to 25.
    const Made made[] = {
        {"m.mpg", picture + tone, "-c:v mpeg1video -r 25 -c:a mp2 -f mpeg"},
        {"m.avi", picture, "-c:v mjpeg -pix_fmt yuvj420p"},
        {"c.avi", picture, "-c:v cinepak"},
        {"t.mp3", tone, ""},
        {"u.mp3", toneLow, ""},
        {"t.ogg", tone, "-c:a libvorbis"},
        {"t.flac", tone, ""},
        {"t.wav", tone, "-c:a adpcm_ms"},
    };
    for (const Made& m : made) {
        const fs::path file = folder / m.name;
        // -nostdin keeps ffmpeg from reading the terminal and -y from asking before it overwrites.
        // The quotes hold a path with spaces together in the shell.
        const std::string command = "ffmpeg -loglevel error -nostdin -y " + m.inputs + m.options + " '" + file.string() + "'";
        // A non-zero status covers both a missing program and an encoder that this ffmpeg lacks.
        // Only that one file is skipped, and the rest are still tried.
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "velk_fuzz_seeds: cannot make %s\n", m.name);
            continue;
        }
        c.add(readFile(file));
    }
    // Two MP3 streams of other rates one after the other: the rate changes
    // midway.
    Bytes joined = readFile(folder / "t.mp3");
    const Bytes second = readFile(folder / "u.mp3");
    joined.insert(joined.end(), second.begin(), second.end());
    // Without the second stream there would be no change of rate, and the seed would only repeat
    // t.mp3.
    if (!second.empty()) c.add(joined);
    velk::fuzz::clearGameFolder();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velk_fuzz_seeds OUT SOURCE_DIR\n");
        return 2;
    }
    // Absolute: the engine's games below run in a folder of their own.
    const fs::path out = fs::absolute(argv[1]), source = fs::absolute(argv[2]);
    // Each call starts again at seed0, so a target needs exactly one Corpus; a second one for the
    // same folder would overwrite the first one's files.
    const auto corpus = [&out](const char* target) { return Corpus{out / target}; };

    Corpus bmp = corpus("bmp");
    bmpSeeds(bmp);
    // Tokens with zero bytes are built with an explicit length, here and in the lists below,
    // because a bare literal would be cut at its first zero.
    writeDictionary(out / "bmp.dict", {"BM", std::string("\x28\0\0\0", 4), std::string("\x7C\0\0\0", 4), std::string("\x01\0", 2),
                                       std::string("\x18\0", 2), std::string("\x20\0", 2), std::string("\x10\0", 2),
                                       std::string("\xFF\xFF\xFF\xFF", 4)});

    Corpus jpeg = corpus("jpeg");
    jpegSeeds(jpeg);
    writeDictionary(out / "jpeg.dict", {"\xFF\xD8", "\xFF\xD9", "\xFF\xC0", "\xFF\xC1", "\xFF\xC2", "\xFF\xC4", "\xFF\xC9",
                                        "\xFF\xCA", "\xFF\xDA", "\xFF\xDB", "\xFF\xDD", "\xFF\xE0", "\xFF\xEE", "\xFF\xD0",
                                        "JFIF", "Adobe", std::string("\xFF\0", 2)});

    Corpus png = corpus("png");
    pngSeeds(png);
    writeDictionary(out / "png.dict", {"\x89PNG\r\n\x1A\n", "IHDR", "PLTE", "IDAT", "IEND", "tRNS", "tEXt", "zTXt", "iTXt",
                                       "gAMA", "sRGB", "iCCP", "pHYs", "bKGD", "sBIT", "cHRM", std::string("\0\0\0\0", 4),
                                       "\x78\x9C", "\x78\xDA"});

    Corpus spb = corpus("spb");
    spbSeeds(spb);
    writeDictionary(out / "spb.dict", {std::string("\0\x01\0\x01", 4), std::string("\x80\0\x80\0", 4), "\xFF\xFF\xFF\xFF"});

    Corpus lzss = corpus("lzss");
    lzssSeeds(lzss);

    // Shared by the two archive targets, whose formats differ but whose seeds both hold member
    // names and binary numbers.
    const std::vector<std::string> archiveTokens = {".bmp", ".jpg", ".spb", ".txt", "\\", "arc.vka", std::string("\0\x01", 2),
                                                    std::string("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF", "BM"};
    Corpus archive = corpus("archive");
    archiveSeeds(archive);
    writeDictionary(out / "archive.dict", archiveTokens);
    Corpus plain = corpus("plain_archive");
    plainArchiveSeeds(plain);
    writeDictionary(out / "plain_archive.dict", archiveTokens);

    std::vector<std::string> scenarioTokens = commandNames();
    for (const char* token : {"*define", "*start", "game", "@", "\\", "\"", ",", "$", "%", "*", ";", ":", "~", "#ffffff",
                              ";mode800", "goto", "end", "if", "notif", "==", "!=", ">=", "&&", "\n"})
        scenarioTokens.emplace_back(token);
    Corpus interpreter = corpus("interpreter");
    Corpus pack = corpus("scenario_pack");
    // Each scenario goes to both targets in the same pass, so equal seed numbers hold the same
    // game, plain in one and scrambled in the other.
    for (const std::string& scenario : scenarios(source)) {
        interpreter.add(scenario);
        // scrambleScenario changes its argument in place, so it works on a copy.
        Bytes packed = bytesOf(scenario);
        velk::archive::scrambleScenario(packed);
        pack.add(packed);
    }
    writeDictionary(out / "interpreter.dict", scenarioTokens);

    Corpus cursor = corpus("cursor");
    using velk::effects::testing::cursorFile;
    // Both lists need one entry per pixel: 4 x 4 = 16 here, and 8 x 2 = 16 for the one-bit cursor
    // below.
    const std::string arrow = cursorFile(4, 4, 32, std::vector<std::uint32_t>(16, 0xFF102030), std::vector<int>(16, 0), 1, 2);
    cursor.add(arrow);
    cursor.add(cursorFile(8, 2, 1, std::vector<std::uint32_t>(16, 1), std::vector<int>(16, 1), 0, 0, true));
    cursor.add(velk::effects::testing::animatedCursor({arrow, arrow}));
    writeDictionary(out / "cursor.dict", {"RIFF", "ACON", "anih", "LIST", "fram", "icon", "rate", "seq ",
                                          std::string("\0\0\x02\0\x01\0", 6), std::string("\0\0\x01\0\x01\0", 6),
                                          std::string("\x28\0\0\0", 4), "\x89PNG"});

    Corpus input = corpus("input_script");
    std::ifstream autoplay(source / "examples" / "demo-autoplay.txt", std::ios::binary);
    std::stringstream autoplayText;
    autoplayText << autoplay.rdbuf();
    input.add(autoplayText.str());
    // One line for each command word in the dictionary below. The fuzz target returns at once when
    // the parser refuses a script, so the playing of actions is reached only by scripts that
    // parse.
    input.add(std::string("click 10 20\nrclick\nmove 5 5\nwheel -2\nkey a\nhold ctrl\nrelease ctrl\ntype abc\n"
                          "answer yes\nmenu 40002\nwait 100\nscreenshot x\nreload\nclose\n"));
    writeDictionary(out / "input_script.dict",
                    {"click", "rclick", "move", "wheel", "key", "hold", "release", "type", "answer", "menu", "wait",
                     "screenshot", "close", "reload", "enter", "space", "escape", "tab", "backspace", "up", "down", "left", "right",
                     "pageup", "pagedown", "f1", "f12", "ctrl", "alt", "shift", "yes", "no", "#", "\n"});

    Corpus config = corpus("config");
    config.add(std::string("cdfadeoff\n"));
    // Combines a comment line, CR LF endings, a word after the setting and a line of 300
    // characters.
    config.add(std::string("; comment\r\ncdfadeoff on\r\n") + std::string(300, 'x') + "\n");
    writeDictionary(out / "config.dict", {"cdfadeoff", "\r\n", "\n"});

    Corpus save = corpus("save");
    saveSeeds(save);
    writeDictionary(out / "save.dict", {std::string("\0\0\0\0", 4), std::string("\x01\0\0\0", 4), "\xFF\xFF\xFF\xFF",
                                        std::string("\0\x80\0\0", 4), std::string("\xFF\x7F\0\0", 4),
                                        std::string("\0\0\0\x80", 4), "\xFF\xFF\xFF\x7F", ":l/3,160,2;", ".bmp",
                                        "white", "black", ":s#ff0000", std::string("\x01", 1)});

    Corpus wave = corpus("wave");
    waveSeeds(wave);
    // Kept in a variable because the movie dictionary starts from the same tokens; the movie seeds
    // include a WAV file too.
    const std::vector<std::string> waveTokens = {"RIFF", "WAVE", "fmt ", "data", "LIST", "fact",
                                                 std::string("\x10\0\0\0", 4), std::string("\x01\0", 2),
                                                 std::string("\x02\0", 2), std::string("\x03\0", 2),
                                                 std::string("\x11\0", 2), std::string("\x55\0", 2),
                                                 std::string("\xFE\xFF", 2), std::string("\x44\xAC\0\0", 4),
                                                 std::string("\0\xDC\x05\0", 4), "\xFF\xFF\xFF\xFF"};
    writeDictionary(out / "wave.dict", waveTokens);

    Corpus movie = corpus("movie");
    movieSeeds(movie);
    std::vector<std::string> movieTokens = waveTokens;
    for (const std::string& token :
         {std::string("\0\0\x01\xBA", 4), std::string("\0\0\x01\xBB", 4), std::string("\0\0\x01\xB3", 4),
          std::string("\0\0\x01\xB8", 4), std::string("\0\0\x01\0", 4), std::string("\0\0\x01\xE0", 4),
          std::string("\0\0\x01\xC0", 4), std::string("AVI "), std::string("avih"), std::string("strh"),
          std::string("strf"), std::string("movi"), std::string("idx1"), std::string("00dc"), std::string("01wb"),
          std::string("vids"), std::string("auds"), std::string("MJPG"), std::string("cvid"), std::string("OggS"),
          std::string("fLaC"), std::string("ID3"), std::string("\xFF\xFB"), std::string("\xFF\xF3"),
          std::string("ftyp"), std::string("moov"), std::string("mdat"), std::string("#EXTM3U"),
          std::string("ffconcat version 1.0"), std::string("file:"), std::string("http:"), std::string("concat:"),
          std::string("subfile,,")})
        movieTokens.emplace_back(token);
    writeDictionary(out / "movie.dict", movieTokens);
    return 0;
}
