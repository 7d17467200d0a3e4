// SPDX-License-Identifier: MIT
// Self-voicing in a real window: the words reach the desktop's speech
// service, and its voice is heard. The service is started for the test
// with a sound output of its own: the sound library's default device is a
// file here, so what it says can be read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/encoding.h"
#include "tests/window/window_support.h"

namespace velk::windowtest {
namespace {

namespace fs = std::filesystem;

// The loudest 16-bit sample of a raw sound file (0 when there is none).
int loudest(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    int peak = 0;
    char pair[2];
    while (in.read(pair, 2)) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(pair[0]) |
                                                 static_cast<std::uint8_t>(pair[1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

TEST(SpeechWindow, ThePrintedTextIsSpokenByTheDesktopsSpeechService) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    if (!fs::exists(VELKORA_BINARY)) GTEST_SKIP() << "the engine is not built";
    if (!haveTool("speech-dispatcher") || !fs::exists("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"))
        GTEST_SKIP() << "speech-dispatcher with espeak-ng is not installed";
    const fs::path dir = fs::temp_directory_path() / ("velk-speech-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "home" / ".config" / "speech-dispatcher");
    fs::create_directories(dir / "run");
    const fs::path raw = dir / "spoken.raw";
    // The sound library's default device writes what it is given to a file.
    std::ofstream(dir / "home" / ".asoundrc") << "pcm.!default {\n type file\n slave.pcm \"null\"\n file \""
                                               << raw.string() << "\"\n format \"raw\"\n}\n";
    std::ofstream(dir / "home" / ".config" / "speech-dispatcher" / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\nDefaultModule espeak-ng\n"
           "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
           "Timeout 5\n";  // the service ends 5 s after its last client
    auto scenario = platform::utf8ToCp932("*define\ngame\n*start\nbg #3366cc,1\nねこがいる。@\n@\n");
    ASSERT_TRUE(scenario.has_value());
    std::ofstream(dir / "game" / "0.txt", std::ios::binary) << *scenario;

    EngineProcess engine;
    // A player at the window: no input script. The engine's own sound goes
    // nowhere, so that the file holds the speech alone.
    ASSERT_TRUE(engine.start({VELKORA_BINARY, "--self-voicing", "--trace", (dir / "trace.txt").string(), "--max-time",
                              "60000", (dir / "game").string()},
                             {"HOME=" + (dir / "home").string(), "XDG_CONFIG_HOME=" + (dir / "home" / ".config").string(),
                              "XDG_RUNTIME_DIR=" + (dir / "run").string(), "SDL_AUDIODRIVER=dummy"},
                             dir / "output.txt"));
    EXPECT_TRUE(waitForLine(dir / "trace.txt", "speak ねこがいる。", 15));
    // A voice, not silence: samples far above the noise floor (a tenth of
    // full scale, 32767 / 10).
    int peak = 0;
    for (int tries = 0; tries < 150 && peak < 3276; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peak = loudest(raw);
    }
    EXPECT_GE(peak, 3276);
    engine.stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace velk::windowtest
