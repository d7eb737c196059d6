#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runner/support/environment.hpp"

namespace runner {

// Whether standard output is a terminal (a console or a pseudo-terminal).
bool stdout_is_terminal();

// The current user's home directory: HOME when set and not empty, else the
// user's entry in the password database; nothing when neither is known.
std::optional<std::string> home_directory(const Environment& environment);

// Whether something exists at `path` (a link counts when its target exists).
bool path_exists(const std::string& path);

// Why read_regular_file_prefix read nothing: the path could not be opened,
// names something other than a regular file (a folder, a FIFO, a device), or
// a read failed.
enum class FileReadFailure { CannotOpen, NotARegularFile, CannotRead };

// Sets `bytes` to the first `limit` bytes (all of them in a shorter file) of
// the regular file at `path`, and returns nothing; on failure, returns why
// and leaves `bytes` unspecified. Never blocks and never reads anything but a
// regular file: the open does not wait (for a FIFO's writer, a device or a
// terminal), takes no controlling terminal, and is followed by a check that
// it is a regular file.
std::optional<FileReadFailure> read_regular_file_prefix(const std::string& path, std::size_t limit, std::string& bytes);

}  // namespace runner
