#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/golden.hpp"
#include "runner/result.hpp"

namespace runner::golden {

// Every byte of the file at `path`, unchanged, or the error that stopped
// the reading.
Result<std::string, OsError> read_file(const std::filesystem::path& path);

// Creates or truncates the file at `path` and writes `bytes`. Returns 0 or
// the errno of the first failing step.
int write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates the directory `path` and any missing parents; a level that already
// exists as a directory is fine. Returns 0 or the errno that stopped it.
int make_directories(const std::filesystem::path& path);

// Whether anything exists at `path`, following a final link; a path that
// cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);

}  // namespace runner::golden
