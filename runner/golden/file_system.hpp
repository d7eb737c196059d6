#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace runner::golden {

// The whole contents of a file, or the operating-system error code (errno)
// that stopped the reading; `error` is 0 on success.
struct FileRead {
  std::string bytes;
  int error = 0;
};

// Reads every byte of the file at `path`, unchanged.
FileRead read_file(const std::filesystem::path& path);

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
