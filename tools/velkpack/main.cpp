// SPDX-License-Identifier: MIT
// velkpack: joins 0.txt, 1.txt, ... of a folder (up to the first number
// missing) into the scrambled scenario velkscn.dat.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <system_error>
#include <variant>
#include <vector>

#include "archive/scenario_pack.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: velkpack [--scenario-encoding utf-8] [FOLDER]\n"
    "       velkpack --help | --version\n"
    "Packs 0.txt, 1.txt, ... of FOLDER (default: the current folder), up to\n"
    "the first number missing, into FOLDER/velkscn.dat. Files that begin with\n"
    "a UTF-8 byte-order mark (every file, with the option) are UTF-8 and are\n"
    "packed as cp932.\n";

// No scenario the engine can hold comes near this.
constexpr std::size_t kMaxScenarioFile = std::size_t{1} << 30;

// The number of a scenario file name ("12.txt", any letter case), if it is
// one the packer would look for ("012.txt" is not).
std::optional<int> scenarioNumber(std::string_view name) {
    constexpr std::string_view kSuffix = ".txt";
    if (name.size() <= kSuffix.size() || name.size() > kSuffix.size() + 9) return std::nullopt;  // 9 digits fit an int
    const std::string_view digits = name.substr(0, name.size() - kSuffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    if (!velk::platform::equalFoldedAscii(name.substr(name.size() - kSuffix.size()), kSuffix)) return std::nullopt;
    return std::stoi(std::string(digits));
}

// Packing stops at the first number missing, while a game run from its loose
// files reads past the gap: the author is told which files stay out of the
// packed game (it is made all the same).
void warnAboutLeftOutFiles(velk::platform::GameFiles& files, int packedFiles) {
    std::vector<std::pair<int, std::string>> leftOut;
    for (const std::string& name : files.folderFiles(".")) {
        const auto n = scenarioNumber(name);
        if (n && *n >= packedFiles) leftOut.emplace_back(*n, name);
    }
    std::sort(leftOut.begin(), leftOut.end());
    std::fflush(stdout);
    if (packedFiles == 0)
        std::fprintf(stderr, "0.txtがありません。velkscn.datは空のシナリオになります。\n");
    for (const auto& [n, name] : leftOut)
        std::fprintf(stderr, "%sは%d.txtがないため含まれません。\n", name.c_str(), packedFiles);
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool utf8 = false;
    if (args.size() >= 2 && args[0] == "--scenario-encoding") {
        if (args[1] != "utf-8" && args[1] != "cp932") {
            std::fputs(kUsage, stderr);
            return 2;
        }
        utf8 = args[1] == "utf-8";
        args.erase(args.begin(), args.begin() + 2);
    }
    if (const auto exitCode = velk::platform::checkToolArguments(args, 1, kUsage, "velkpack " VELKORA_VERSION)) return *exitCode;
    if (!args.empty()) {
        std::error_code ec;
        if (!fs::is_directory(args[0], ec) || !velk::platform::setWorkingFolder(args[0])) {
            std::fprintf(stderr, "フォルダ%sが見つかりません。\n", args[0].c_str());
            return 1;
        }
    }

    std::printf("スクリプト暗号化アーカイブを作成します。\nvelkscn.dat creating.\n");
    velk::platform::GameFiles files;  // the game folder's, now the working folder
    std::string joined;
    int n = 0;
    for (;; ++n) {
        const std::string name = std::to_string(n) + ".txt";
        if (!files.exists(name)) break;
        std::printf("%sを処理しています。\n", name.c_str());
        const auto bytes = files.read(name, kMaxScenarioFile);
        if (!bytes) {
            std::fflush(stdout);
            std::fprintf(stderr, "%sを読めませんでした。velkscn.datは作成されませんでした。\n", name.c_str());
            return 1;
        }
        const auto text = velk::archive::scenarioFileText(*bytes, utf8);
        if (const auto* failure = std::get_if<velk::archive::ScenarioTextFailure>(&text)) {
            std::fflush(stdout);
            if (failure->codePoint == 0)
                std::fprintf(stderr, "%sの%d行目はUTF-8として読めません。velkscn.datは作成されませんでした。\n", name.c_str(),
                             failure->line);
            else
                std::fprintf(stderr, "%sの%d行目の文字U+%04XはシフトJISで表せません。velkscn.datは作成されませんでした。\n",
                             name.c_str(), failure->line, static_cast<unsigned>(failure->codePoint));
            return 1;
        }
        joined += velk::archive::textModeContent(std::get<std::vector<std::uint8_t>>(text));
        joined += '\n';
    }
    warnAboutLeftOutFiles(files, n);
    std::vector<std::uint8_t> packed(joined.begin(), joined.end());
    velk::archive::scrambleScenario(packed);
    if (!files.write("velkscn.dat", packed.data(), packed.size())) {
        std::fflush(stdout);
        std::fprintf(stderr, "velkscn.datを書き込めませんでした。\n");
        return 1;
    }
    // The key is asked for only where someone can press one.
    if (!velk::platform::stdinIsTerminal()) {
        std::printf("完了しました。\n");
        return 0;
    }
    std::printf("完了しました。 何かキーを押してください。\n");
    std::fflush(stdout);
    std::getchar();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
