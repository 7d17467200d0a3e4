// SPDX-License-Identifier: MIT
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "engine/graphics/screen.h"
#include "engine/commands/archive_commands.h"
#include "engine/core/command_entry.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "platform/encoding.h"
#include "engine/app/run_loop.h"

namespace velk::testing {

// Boots an engine on a headless backend for each test and drives it with scenario text held in
// memory. Text arrives as UTF-8 and is stored in the script buffer as cp932; the script readers
// and run() then move the buffer's position through it, and rest() turns what is left back into
// UTF-8. Text with no cp932 form throws instead of reaching the buffer.
std::string cp932(const std::string& utf8Text) {
    auto s = platform::utf8ToCp932(utf8Text);
    if (!s) throw std::runtime_error("no cp932 form: " + utf8Text);
    return *s;
}

std::string utf8(const std::string& cp932Text) { return platform::cp932ToUtf8(cp932Text); }

// The engine is built on the raw backend pointer and `e` refers to the engine, so the members must
// stay declared in the order backend_, engine_, e.
EngineFixture::EngineFixture()
    : backend_(platform::createHeadlessBackend({})), engine_(makeEngine(backend_.get())), e(*engine_) {
    e.shell.options.headless = true;
    e.shell.tempFolder.create();
    shell::resetBoot(e);
    script::connectArchives(e);
    script::allocateScriptBuffer(e);
    graphics::createScreenSurfaces(e, e.shell.screenWidth, e.shell.screenHeight);
}

EngineFixture::~EngineFixture() = default;

void EngineFixture::setScript(const std::string& utf8Text) {
    std::string bytes = cp932(utf8Text);
    auto& b = e.script.buffer;
    std::copy(bytes.begin(), bytes.end(), b.bytes.begin());
    b.length = static_cast<std::int32_t>(bytes.size());
    // This zero just past the text is the byte on which run() stops.
    b.bytes[bytes.size()] = 0;
    b.position = 0;
    b.fileEnds.fill(script::kMissingFileEnd);
}

void EngineFixture::run(const std::string& utf8Text, bool defineMode) {
    setScript(utf8Text);
    script::Token name;
    for (;;) {
        std::uint8_t c = script::skipBlanksAndLines(e);
        if (c == 0) return;
        if (c == ':') {
            ++e.script.buffer.position;
            continue;
        }
        script::readToken(e, name);
        // A failed assertion returns from run(), so a byte that yields no token cannot keep the
        // loop going forever.
        ASSERT_GT(name.length, 0u) << "no command at: " << rest();
        script::dispatchCommand(e, name.view(), defineMode);
    }
}

std::string EngineFixture::rest() const {
    const auto& b = e.script.buffer;
    // A position outside the text is pulled to its nearest end: position 12 with length 10 gives
    // 10, hence an empty string.
    auto from = static_cast<std::size_t>(std::clamp(b.position, 0, b.length));
    return utf8(std::string(b.bytes.begin() + static_cast<std::ptrdiff_t>(from), b.bytes.begin() + b.length));
}

void EngineFixture::expectError(const std::function<void()>& f, const std::string& title, const std::string& message) {
    ::testing::internal::CaptureStderr();
    bool ended = false;
    try {
        f();
    } catch (const shell::EngineExit& exit) {
        ended = true;
        EXPECT_EQ(exit.status, 1);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended) << "no error; expected " << title << " / " << message;
    // The 3 counts the newlines, one after the title and two after the message; output after this
    // prefix is ignored.
    EXPECT_EQ(err.substr(0, title.size() + message.size() + 3), title + "\n" + message + "\n\n") << err;
}

}  // namespace velk::testing
