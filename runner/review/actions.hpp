#pragma once

#include <optional>
#include <string>

#include "runner/review/pending_files.hpp"

namespace runner::review {

// The mode of a golden file made by accepting a new value, less the umask.
inline constexpr unsigned kNewGoldenFileMode = 0644;

// The golden file's bytes, nothing when it does not exist, or an error
// message naming the file that could not be read (in `error`).
struct GoldenRead {
  std::optional<std::string> bytes;
  std::string error;
};

GoldenRead read_golden(const PendingFile& file);

// The pending value's bytes, or an error naming the pending file that could
// not be read (in `error`).
struct PendingRead {
  std::string bytes;
  std::string error;
};

PendingRead read_pending(const PendingFile& file);

// Makes the golden file hold the pending value, in one step (a reader sees
// the old file or the new, never a part), then removes the pending file. The
// golden file keeps its mode; a new one gets kNewGoldenFileMode less the
// umask, its folders made as needed. Returns "" or an error naming the file
// that failed; the golden file is then as it was, unless only the removal
// of the pending file failed.
std::string accept(const PendingFile& file, std::string_view bytes);

// Removes the pending file. Returns "" or an error naming it.
std::string reject(const PendingFile& file);

}  // namespace runner::review
