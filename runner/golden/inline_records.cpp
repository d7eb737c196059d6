#include "runner/golden/inline_records.hpp"

#include <system_error>

#include "runner/golden/file_system.hpp"
#include "runner/golden/folder_lock.hpp"
#include "runner/golden/inline_literal.hpp"
#include "runner/golden/replace_file.hpp"
#include "runner/process/run_end.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

std::string source_path_text(const std::filesystem::path& path) { return decode_utf8_lossy(path.native()); }

std::string source_place(const std::filesystem::path& file, std::uint32_t line) {
  return source_path_text(file) + ":" + std::to_string(line);
}

}  // namespace

SourceFile find_source(std::string_view file) {
  const std::filesystem::path named{std::string(file)};
  if (named.empty()) return {{}, "the compiler gave no file name"};
  if (named.is_absolute()) {
    if (entry_exists(named)) return {named, {}};
    return {{}, "the source file " + source_path_text(named) + " is not there"};
  }
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return {{}, "the current folder is unknown: " + describe_os_error(error)};
  for (std::filesystem::path folder = current;; folder = folder.parent_path()) {
    if (entry_exists(folder / named)) return {folder / named, {}};
    if (folder == folder.parent_path()) break;
  }
  return {{},
          "the source file " + source_path_text(named) + " is neither in the current folder " +
              source_path_text(current) + " nor in one of its parents"};
}

void InlineRecords::note(const std::string& line) const {
  std::fputs(line.c_str(), notes_);
  std::fflush(notes_);
}

std::string InlineRecords::add(std::string_view file, const InlineEdit& edit) {
  const SourceFile source = find_source(file);
  if (!source.error.empty()) return source.error;
  const Result<std::string, OsError> read = read_file(source.path);
  if (!read) return source_path_text(source.path) + " cannot be read: " + read.error().text();
  // Checked against the file as it is now; written against it as it is at
  // the run's end.
  const Rewritten trial = rewrite_literals(*read, {edit});
  if (!trial.refused.empty()) return trial.refused.front().reason;
  std::lock_guard<std::mutex> lock(mutex_);
  edits_[source.path].push_back(edit);
  return {};
}

void InlineRecords::write() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [file, edits] : edits_) {
    // Another process of the same cases (one per case, as CTest runs them)
    // may be rewriting the file at the same time: one at a time reads,
    // changes and replaces it. Without the lock the file is still never
    // half written.
    const FolderLock folder_lock(file.parent_path());
    const Result<std::string, OsError> read = read_file(file);
    if (!read) {
      note("inline golden values in " + source_path_text(file) +
           " not rewritten: it cannot be read: " + read.error().text() + "\n");
      continue;
    }
    const Rewritten rewritten = rewrite_literals(*read, edits);
    if (!rewritten.made.empty()) {
      if (const int error = replace_file(file, rewritten.text)) {
        note("inline golden values in " + source_path_text(file) +
             " not rewritten: it cannot be replaced: " + describe_os_error(error) + "\n");
        continue;
      }
    }
    for (const InlineEdit& made : rewritten.made)
      note("recorded inline golden value at " + source_place(file, made.line) + "\n");
    for (const RefusedEdit& refused : rewritten.refused) {
      note("inline golden value at " + source_place(file, refused.line) + " not rewritten: " + refused.reason + "\n");
    }
  }
}

InlineRecords& process_inline_records() {
  // Never destroyed: a case thread an abandoned run left may still add.
  static InlineRecords* const records = [] {
    auto* made = new InlineRecords(console_stderr());
    at_run_end([made](const RunEnd&) { made->write(); });
    return made;
  }();
  return *records;
}

}  // namespace runner::golden
