#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runner/golden/inline_rewrite.hpp"

namespace runner::golden {

// The source file a compiler named `file` (the file of a call's CallSite):
// an absolute name as it is; a relative one, which is relative to the folder
// the compiler ran in, is looked for in the current folder and then in each
// of its parents, and the first that holds it is taken. `error` says why
// there is none.
struct SourceFile {
  std::filesystem::path path = {};
  std::string error = {};
};
SourceFile find_source(std::string_view file);

// Inline values that record mode writes into the source files, collected
// while cases run (from many threads at once) and written once the run has
// ended: each file read again, its literals found in it as it is then and
// replaced from the last to the first, and the file replaced in one step
// (replace_file), never written in part, while its folder is locked
// (FolderLock) against other processes doing the same. Notes what it did
// on `notes`.
class InlineRecords {
 public:
  explicit InlineRecords(std::FILE* notes) : notes_(notes) {}
  InlineRecords(const InlineRecords&) = delete;
  InlineRecords& operator=(const InlineRecords&) = delete;

  // Adds the edit of the literal of the call at `line` and `column` of the
  // source file `file`. The file is found and its literal checked now, so
  // that the case that asks fails at once when it cannot be rewritten: the
  // reason is returned (empty when the edit was taken).
  std::string add(std::string_view file, const InlineEdit& edit);

  // Writes every file's edits. For each value written: "recorded inline
  // golden value at FILE:LINE"; for each refused: "inline golden value at
  // FILE:LINE not rewritten: " and why; when a file cannot be read or
  // replaced, that, and the file stays as it was.
  void write() const;

 private:
  void note(const std::string& line) const;

  std::FILE* notes_;
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, std::vector<InlineEdit>> edits_;
};

// The process's inline records: made on the first call, noting on the
// console's standard error, and written once the run has ended.
InlineRecords& process_inline_records();

}  // namespace runner::golden
