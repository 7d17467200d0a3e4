/*
 * Gives each test an engine on a headless backend with script state reset, and feeds script text
 * to the real command dispatcher. Text comes in as UTF-8 and is stored as cp932 in the shared
 * scenario buffer. The readers, run() and rest() all work from that buffer's position. SetUp()
 * allocates the buffer and TearDown() frees it, so scripts can be loaded only between the two.
 */
#include "tests/script/script_fixture.h"

#include "engine/script/interpreter.h"
#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"
#include "platform/encoding.h"

#include <algorithm>
#include <stdexcept>

namespace velk::script::testing {

std::string cp932(const std::string& utf8Text) {
    auto s = platform::utf8ToCp932(utf8Text);
    if (!s) throw std::runtime_error("no cp932 form: " + utf8Text);
    return *s;
}

std::string utf8(const std::string& cp932Text) { return platform::cp932ToUtf8(cp932Text); }

void ScriptFixture::SetUp() {
    backend_ = platform::createHeadlessBackend({});
    engine_.backend = backend_.get();
    shell::engine = &engine_;
    resetInterpreter();
    resetLabels();
    resetVariables();
    clearLocalVariables();
    clearGlobalVariables();
    clearLog(fileLog);
    clearLog(labelLog);
    // A fixed seed makes random results repeatable from test to test.
    seedRandom(1);
    allocateScriptBuffer();
}

void ScriptFixture::TearDown() {
    freeScriptBuffer();
    // The engine is a member of the fixture, so the global pointer must not outlive it.
    shell::engine = nullptr;
}

void ScriptFixture::setScript(const std::string& utf8Text) {
    std::string bytes = cp932(utf8Text);
    auto& b = scriptBuffer;
    std::copy(bytes.begin(), bytes.end(), b.bytes.begin());
    b.length = static_cast<std::int32_t>(bytes.size());
    // The zero after the text is what run() stops on, so the text must leave room for one more
    // byte.
    b.bytes[bytes.size()] = 0;
    b.position = 0;
    b.fileEnds.fill(kMissingFileEnd);
}

void ScriptFixture::run(const std::string& utf8Text, bool defineMode) {
    setScript(utf8Text);
    Token name;
    for (;;) {
        std::uint8_t c = skipBlanksAndLines();
        if (c == 0) return;
        if (c == ':') {
            ++scriptBuffer.position;
            continue;
        }
        readToken(name);
        // A statement that yields no name would leave nothing to dispatch, so the test fails here
        // and shows the remaining text.
        ASSERT_GT(name.length, 0u) << "no command at: " << rest();
        dispatchCommand(name.view(), defineMode);
    }
}

std::string ScriptFixture::rest() const {
    const auto& b = scriptBuffer;
    auto from = static_cast<std::size_t>(std::clamp(b.position, 0, b.length));
    return utf8(std::string(b.bytes.begin() + static_cast<std::ptrdiff_t>(from), b.bytes.begin() + b.length));
}

void ScriptFixture::expectError(const std::function<void()>& f, const std::string& title, const std::string& message) {
    ::testing::internal::CaptureStderr();
    bool ended = false;
    try {
        f();
    } catch (const shell::EngineExit& e) {
        ended = true;
        EXPECT_EQ(e.status, 1);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended) << "no error; expected " << title << " / " << message;
    // The 3 counts the newlines: one after the title and two after the message. Anything printed
    // later is ignored.
    EXPECT_EQ(err.substr(0, title.size() + message.size() + 3), title + "\n" + message + "\n\n") << err;
}

}  // namespace velk::script::testing
