/*
 * Declares the pair that opens the trace file at a path and closes it.
 */
#pragma once
#include <filesystem>

namespace velk::shell {

bool openTraceFile(const std::filesystem::path& file);
void closeTraceFile();

}  // namespace velk::shell
