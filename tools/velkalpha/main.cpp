// SPDX-License-Identifier: MIT
// velkalpha: every pair NAME_b.bmp (drawn on black) and NAME_w.bmp (drawn on
// white) of a folder becomes out/NAME.bmp in the alpha layout.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "picture/alpha_convert.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: velkalpha FOLDER\n"
    "       velkalpha --help | --version\n"
    "Turns every pair NAME_b.bmp / NAME_w.bmp directly in FOLDER into\n"
    "FOLDER/out/NAME.bmp: the picture on the left, its mask on the right.\n";

bool endsWithBmpAnyCase(const std::string& name) {
    if (name.size() < 4) return false;
    return velk::platform::equalFoldedAscii(std::string_view(name).substr(name.size() - 4), ".bmp");
}

// The base name of a picture drawn on black: the name up to "_b" right before
// the last dot (lower-case b only).
std::optional<std::string> blackPictureBase(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 2 || name[dot - 2] != '_' || name[dot - 1] != 'b') return std::nullopt;
    return name.substr(0, dot - 2);
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto exitCode = velk::platform::checkToolArguments(args, 1, kUsage, "velkalpha " VELKORA_VERSION)) return *exitCode;
    if (args.empty()) {
        if (!velk::platform::stdinIsTerminal()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::optional<std::string> answer = velk::platform::promptLine("変換するフォルダの選択: ");
        if (!answer || answer->empty()) return 0;
        args.push_back(*answer);
    }

    std::error_code ec;
    const fs::path folder = fs::absolute(args[0], ec);
    if (ec || !fs::is_directory(folder, ec)) {
        if (fs::exists(folder, ec))
            std::printf("%sはフォルダではありません。\n", folder.string().c_str());
        else
            std::printf("フォルダ%sが見つかりません。\n", folder.string().c_str());
        std::printf("エラーです！終了します。\n");
        return 1;
    }
    std::printf("フォルダ%sの直下のファイル名末尾が_b.bmp,_w.bmpのファイルをVelkのα値形式に変換します。しばらくお待ちください。\n",
                folder.string().c_str());
    std::fflush(stdout);
    if (!velk::platform::setWorkingFolder(folder)) {
        std::printf("エラーです！終了します。\n");
        return 1;
    }

    std::vector<std::string> names;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec) && endsWithBmpAnyCase(it->path().filename().string()))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());

    // Every base name must have a cp932 form; this is settled before any
    // file is written.
    std::vector<std::string> bases;
    for (const std::string& name : names) {
        const std::optional<std::string> base = blackPictureBase(name);
        if (!base) continue;
        const std::optional<std::string> cp932 = velk::platform::utf8ToCp932(*base);
        if (!cp932) {
            std::fprintf(stderr, "ファイル名%sはShift-JIS(cp932)で表せないため変換できません。\n", name.c_str());
            return 1;
        }
        bases.push_back(*cp932);
    }

    // Both are made all the same; the author is told why the result may not
    // be what was meant.
    if (bases.empty()) std::fprintf(stderr, "ファイル名末尾が_b.bmpのファイルがありません。\n");
    velk::platform::GameFiles files;  // the chosen folder's, now the working folder
    for (const std::string& base : bases) {
        const std::string shown = velk::platform::cp932ToUtf8(base);
        if (!files.exists(base + "_w.bmp"))
            std::fprintf(stderr, "%s_w.bmpがないため、白地の絵を真っ白として変換します。\n", shown.c_str());
        switch (velk::picture::convertBlackWhiteToAlpha(files, base, false)) {
            case velk::picture::AlphaConvertResult::Written: break;
            case velk::picture::AlphaConvertResult::NoBlackPicture:
                std::fprintf(stderr, "%s_b.bmpはビットマップとして読めないため飛ばしました。\n", shown.c_str());
                break;
            case velk::picture::AlphaConvertResult::WriteFailed:
                std::fprintf(stderr, "out/%s.bmpを書き込めませんでした。\n", shown.c_str());
                return 1;
        }
    }
    std::printf("終了しました。\n");
    velk::platform::pauseForKey("続行するには Enter キーを押してください . . .");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
