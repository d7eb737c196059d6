#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "runner/golden.hpp"
#include "runner/support/environment.hpp"

namespace runner::golden {

// Record mode of the golden stores: instead of comparing, a check hands its
// value to the recorder, which writes it into the golden file and names that
// file on its notes stream. It also keeps which golden files were checked,
// so that after a run it can tell the files of the same folders that no case
// checked (stale). Usable from many case threads at once.
class Recorder {
 public:
  explicit Recorder(std::FILE* notes) : notes_(notes) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Makes the file at `path` hold exactly `bytes` (replaced in one step, see
  // replace_file), then writes "recorded ", the path and a line feed to the
  // notes. Returns 0, or the errno of the failed write (and notes nothing).
  int record(const std::filesystem::path& path, std::string_view bytes) const;

  // Notes that the golden file `path` was checked in this run.
  void checked(const std::filesystem::path& path) const;

  // After a run: when it selected every case and every case passed, names
  // on the notes each golden file that no case checked in a folder where
  // some case checked one (names that start with a dot are not golden
  // files), and with `prune` removes it; otherwise says on the notes that
  // it does neither, and why.
  void report_stale(bool selected_every_case, bool every_case_passed, bool prune) const;

 private:
  void note(const std::string& line) const;

  std::FILE* notes_;
  mutable std::mutex mutex_;
  mutable std::map<std::filesystem::path, std::set<std::string>> checked_;
};

// What GOLDEN_RECORD and GOLDEN_PRUNE ask of the golden stores. GOLDEN_RECORD
// unset or "0": compare (no recorder, no error). "1": record with the
// process's recorder, which notes on the console's standard error (never
// taken by a case's output capture), so the notes stay out of the report,
// and which reports stale files once the run has ended. GOLDEN_PRUNE unset
// or "0" keeps stale files, "1" removes them. Any other value of either:
// `error` holds the message with which each golden check fails.
// StaleFiles::ignore: GOLDEN_PRUNE is not read and no stale report is made,
// for a suite whose record mode predates stale files and must print nothing
// more than the files it recorded.
enum class StaleFiles { report, ignore };
RecordMode record_mode(const Environment& environment, StaleFiles stale = StaleFiles::report);

}  // namespace runner::golden
