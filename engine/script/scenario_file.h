#pragma once
// The scenario in memory: every text file joined into one buffer that the
// whole interpreter reads by byte position.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velk {
struct Engine;
}

namespace velk::script {

inline constexpr std::int32_t kScriptBufferSize = 5 * 1024 * 1024;
// fileEnds entry of a file number that has no file.
inline constexpr std::int32_t kMissingFileEnd = 9999999;

// Leaves new elements uninitialised: the scenario buffer is never read past
// its terminating zero, and zeroing 5 MB on every boot would only cost the
// start-up its page faults.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
};

struct ScriptBuffer {
    // kScriptBufferSize bytes while a boot cycle runs; only the first
    // length + 1 are ever written or read.
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> bytes;
    std::int32_t length = 0;          // bytes before the terminating zero
    std::int32_t position = 0;        // the read position of the lexer and the loop
    std::array<std::int32_t, 100> fileEnds{};  // position of the LF after each N.txt
};

void allocateScriptBuffer(Engine& e);
void freeScriptBuffer(Engine& e);

// Reads 0.txt...99.txt, or else velk_sec.dat, or else velkscn.dat, into
// e.script.buffer and applies the ";mode800" switch. Failures end the engine
// through reportError.
void loadScenario(Engine& e);
// True when the game folder holds any of the files loadScenario reads.
bool scenarioPresent(const ScriptBuffer& b);

struct FileLine {
    int file;
    int line;
};
// File number and line (from 1) of a position. A packed scenario has no file
// boundaries: it counts as file 0 with lines from its start.
FileLine positionToFileLine(const Engine& e, std::int32_t position);

// The byte at `at`; 0 outside the scenario, so scanners stop there.
inline std::uint8_t scriptByte(const ScriptBuffer& b, std::int32_t at) {
    return (at >= 0 && at < b.length) ? b.bytes[static_cast<std::size_t>(at)] : std::uint8_t{0};
}
// The same for the engine's scenario, and the byte at its read position. The
// lexer reads nearly every byte through these, so they are inline; they are
// defined in engine/shell/engine.h, where the engine is complete.
inline std::uint8_t scriptByte(const Engine& e, std::int32_t at);
inline std::uint8_t currentByte(const Engine& e);

}  // namespace velk::script
