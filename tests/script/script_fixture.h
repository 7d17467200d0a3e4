#pragma once
// A scenario in memory with a headless engine around it, for driving the
// readers and commands directly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/shell/engine.h"
#include "platform/platform.h"

namespace velk::script::testing {

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the UTF-8 text (as cp932) into the scenario buffer at position 0.
    void setScript(const std::string& utf8);
    // Runs the command statements of the scenario text up to its end.
    void run(const std::string& utf8, bool defineMode = false);
    // The scenario text from the position to the end, as UTF-8.
    std::string rest() const;
    // `f` must end the engine with this error box (title and message, UTF-8).
    void expectError(const std::function<void()>& f, const std::string& title, const std::string& message);

private:
    std::unique_ptr<platform::Backend> backend_;
    shell::Engine engine_;
};

std::string cp932(const std::string& utf8);
std::string utf8(const std::string& cp932Text);

}  // namespace velk::script::testing
