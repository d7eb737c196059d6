/*
 * Carries out the decisions of a review on disk: it reads both sides of a pending change, then
 * either writes the new value over the golden file or drops it. Failures come back as text built
 * from an error number, and accepting ends by the same removal that rejecting uses.
 */
#include "runner/review/actions.hpp"

#include <unistd.h>

#include <cerrno>

#include "runner/golden/file_system.hpp"
#include "runner/golden/replace_file.hpp"
#include "runner/support/concat.hpp"
#include "runner/support/os_error.hpp"

namespace runner::review {

namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
  return concat({"cannot ", what, " ", path.native(), ": ", describe_os_error(error)});
}

}  // namespace

GoldenRead read_golden(const PendingFile& file) {
  Result<std::string, golden::OsError> read = golden::read_file(file.golden);
  // Must come before the general failure test, so that a missing golden file reads as no bytes and
  // no error.
  if (!read && read.error().code == ENOENT) return {};
  if (!read) return {std::nullopt, failure("read", file.golden, read.error().code)};
  return {std::move(read).value(), {}};
}

PendingRead read_pending(const PendingFile& file) {
  Result<std::string, golden::OsError> read = golden::read_file(file.pending);
  if (!read) return {{}, failure("read", file.pending, read.error().code)};
  return {std::move(read).value(), {}};
}

std::string accept(const PendingFile& file, std::string_view bytes) {
  const std::filesystem::path folder = file.golden.parent_path();
  // A bare file name such as "x.txt" has an empty parent path and needs no folder made.
  if (!folder.empty()) {
    if (int error = golden::make_directories(folder)) return failure("make folder", folder, error);
  }
  if (int error = golden::replace_file(file.golden, bytes, kNewGoldenFileMode)) {
    return failure("write", file.golden, error);
  }
  // Removal comes last, so a failed write leaves the pending file in place to be accepted again.
  return reject(file);
}

std::string reject(const PendingFile& file) {
  // A pending file that is already gone counts as removed.
  if (::unlink(file.pending.c_str()) != 0 && errno != ENOENT) return failure("remove", file.pending, errno);
  return {};
}

}  // namespace runner::review
