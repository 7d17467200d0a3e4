// SPDX-License-Identifier: MIT
#pragma once
// A fresh headless engine for each test, booted as at the start of a game,
// in a scratch folder that is the working folder; a scenario in memory for
// driving the readers and commands directly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "platform/platform.h"
#include "tests/support/files.h"

namespace velk::testing {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture();
    ~EngineFixture() override;

    // Puts the UTF-8 text (as cp932) into the scenario buffer at position 0.
    void setScript(const std::string& utf8);
    // Runs the command statements of the scenario text up to its end.
    void run(const std::string& utf8, bool defineMode = false);
    // The scenario text from the position to the end, as UTF-8.
    std::string rest() const;
    // `f` must end the engine with this error box (title and message, UTF-8).
    void expectError(const std::function<void()>& f, const std::string& title, const std::string& message);

    ScratchFolder folder_;  // first: the engine's files live in it
    std::unique_ptr<platform::Backend> backend_;
    std::unique_ptr<Engine> engine_;
    Engine& e;  // *engine_
};

std::string cp932(const std::string& utf8);
std::string utf8(const std::string& cp932Text);

}  // namespace velk::testing
