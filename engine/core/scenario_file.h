// SPDX-License-Identifier: MIT
#pragma once
// The scenario in memory: every text file joined into one buffer that the
// whole interpreter reads by byte position.
#include <array>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/check.h"

namespace velk {
struct Engine;
}

namespace velk::script {

inline constexpr std::int32_t kScriptBufferSize = 5 * 1024 * 1024;
// fileEnds entry of a file number that has no file.
inline constexpr std::int32_t kMissingFileEnd = 9999999;

// The scenario buffer's bytes, allocated and never zeroed: the buffer is
// never read past its terminating zero, and zeroing 5 MB on every boot would
// only cost the start-up its page faults. (A vector with an allocator that
// skips the zeroing still walks every byte to construct and destroy it, 5 M
// steps a boot wherever the optimiser leaves that loop in: unoptimised and
// instrumented builds.)
class ScriptBytes {
public:
    ScriptBytes() = default;
    ScriptBytes(ScriptBytes&& other) noexcept : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    ScriptBytes& operator=(ScriptBytes&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ScriptBytes(const ScriptBytes&) = delete;
    ScriptBytes& operator=(const ScriptBytes&) = delete;

    void allocate(std::size_t n) {
        // Left uninitialised, as std::make_unique_for_overwrite would (which
        // the web build's C++ library lacks): the bytes are read in at once.
        data_.reset(new std::uint8_t[n]);
        size_ = n;
    }
    void release() {
        data_.reset();
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::uint8_t* begin() { return data_.get(); }
    const std::uint8_t* begin() const { return data_.get(); }
    std::uint8_t* end() { return data_.get() + size_; }
    const std::uint8_t* end() const { return data_.get() + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

// The loose scenario files a game may have: 0.txt ... 99.txt.
inline constexpr std::size_t kScenarioFileCount = 100;

struct ScriptBuffer {
    // kScriptBufferSize bytes while a boot cycle runs; only the first
    // length + 1 are ever written or read.
    ScriptBytes bytes;
    std::int32_t length = 0;          // bytes before the terminating zero
    std::int32_t position = 0;        // the read position of the lexer and the loop
    std::array<std::int32_t, kScenarioFileCount> fileEnds{};  // position of the LF after each N.txt
};

void allocateScriptBuffer(Engine& e);
void freeScriptBuffer(Engine& e);

// Reads 0.txt...99.txt, or else velk_sec.dat, or else velkscn.dat, into
// e.script.buffer and applies the ";mode800" switch. Failures end the engine
// through reportError.
void loadScenario(Engine& e);
// True when the game folder holds any of the files loadScenario reads.
bool scenarioPresent(Engine& e);

struct FileLine {
    int file;
    int line;
};
// File number and line (from 1) of a position. A packed scenario has no file
// boundaries: it counts as file 0 with lines from its start.
FileLine positionToFileLine(const Engine& e, std::int32_t position);

// The byte at `at`; 0 outside the scenario, so scanners stop there.
inline std::uint8_t scriptByte(const ScriptBuffer& b, std::int32_t at) {
    // The buffer holds the scenario and its terminating zero.
    VELK_ASSERT(b.length >= 0 && (b.length == 0 || static_cast<std::size_t>(b.length) < b.bytes.size()));
    return (at >= 0 && at < b.length) ? b.bytes[static_cast<std::size_t>(at)] : std::uint8_t{0};
}
// The same for the engine's scenario, and the byte at its read position. The
// lexer reads nearly every byte through these, so they are inline; they are
// defined in engine/core/engine.h, where the engine is complete.
inline std::uint8_t scriptByte(const Engine& e, std::int32_t at);
inline std::uint8_t currentByte(const Engine& e);

}  // namespace velk::script
