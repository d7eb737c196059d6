#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/golden.hpp"
#include "runner/result.hpp"

namespace golden {

// An operating-system error as the golden library words it.
using runner::golden::OsError;

// Every byte of the file at `path`, unchanged, or the error that stopped
// the reading.
runner::Result<std::string, OsError> read_file(const std::filesystem::path& path);

// Creates or truncates the file at `path` and writes `bytes`.
runner::Result<void, OsError> write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder `path` and any missing parents; a level that already
// exists as a folder is fine.
runner::Result<void, OsError> make_directories(const std::filesystem::path& path);

// Whether anything exists at `path`, following a final link; a path that
// cannot be examined counts as absent.
bool entry_exists(const std::filesystem::path& path);

}  // namespace golden
