#pragma once
// The scenario in memory: every text file joined into one buffer that the
// whole interpreter reads by byte position.
#include <array>
#include <cstdint>
#include <vector>

namespace velk::script {

inline constexpr std::int32_t kScriptBufferSize = 5 * 1024 * 1024;
// fileEnds entry of a file number that has no file.
inline constexpr std::int32_t kMissingFileEnd = 9999999;

struct ScriptBuffer {
    std::vector<std::uint8_t> bytes;  // kScriptBufferSize bytes while a boot cycle runs
    std::int32_t length = 0;          // bytes before the terminating zero
    std::int32_t position = 0;        // the read position of the lexer and the loop
    std::array<std::int32_t, 100> fileEnds{};  // position of the LF after each N.txt
};
extern ScriptBuffer scriptBuffer;

void allocateScriptBuffer();
void freeScriptBuffer();

// Reads 0.txt...99.txt, or else velk_sec.dat, or else velkscn.dat, and applies
// the ";mode800" switch. Failures end the engine through reportError.
void loadScenario(ScriptBuffer& buffer);

struct FileLine {
    int file;
    int line;
};
// File number and line (from 1) of a position. A packed scenario has no file
// boundaries: it counts as file 0 with lines from its start.
FileLine positionToFileLine(std::int32_t position);

// The byte at `at`; 0 outside the scenario, so scanners stop there.
inline std::uint8_t scriptByte(std::int32_t at) {
    const auto& b = scriptBuffer;
    return (at >= 0 && at < b.length) ? b.bytes[static_cast<std::size_t>(at)] : std::uint8_t{0};
}
inline std::uint8_t currentByte() { return scriptByte(scriptBuffer.position); }

}  // namespace velk::script
