#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runner/golden.hpp"
#include "runner/golden/pending_files.hpp"
#include "runner/golden/references.hpp"
#include "runner/support/environment.hpp"

namespace runner::golden {

// Record mode of the golden stores: instead of comparing, a check hands its
// value to the recorder, which writes it into the golden file and names that
// file on its notes stream. It also keeps which golden files were checked,
// so that after a run it can tell the files of the same folders that no case
// checked (stale). Usable from many case threads at once.
class Recorder {
 public:
  // Whether recording into a folder that does not exist makes it (the
  // library's own recorder does) or fails with ENOENT.
  enum class MissingFolders { make, refuse };

  explicit Recorder(std::FILE* notes, MissingFolders missing = MissingFolders::refuse)
      : notes_(notes), missing_(missing) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Makes the file at `path` hold exactly `bytes` (replaced in one step, see
  // replace_file; its missing folders made when asked), then writes
  // "recorded ", the path and a line feed to the notes. Returns 0, or the
  // errno of the failed write (and notes nothing).
  int record(const std::filesystem::path& path, std::string_view bytes) const;

  // Notes that the golden file `path` was checked in this run.
  void checked(const std::filesystem::path& path) const;

  // After a run: when it selected every case and every case passed, names
  // on the notes each golden file that no case checked in a folder where
  // some case checked one (names that start with a dot are not golden
  // files, names that end in ".pending" are pending files), and each
  // pending file of such a folder (or of its folder in `pending`) whose
  // golden file no case checked; with `prune` it removes them. Otherwise
  // says on the notes that it does neither, and why.
  void report_stale(bool selected_every_case, bool every_case_passed, bool prune,
                    const PendingFiles& pending = PendingFiles({})) const;

 private:
  void note(const std::string& line) const;

  std::FILE* notes_;
  MissingFolders missing_;
  References checked_;
};

// What a RecordMode keeps: the recorder when recording (`owned` when the
// mode made its own), where pending values go (none: no pending file is
// written or removed) and, when comparing, which golden files were read
// (none: the run lists no unreferenced files).
struct RecordMode::State {
  const Recorder* recorder = nullptr;
  const PendingFiles* pending = nullptr;
  const References* references = nullptr;
  std::shared_ptr<const Recorder> owned = nullptr;

  // The mode that keeps `state`.
  static RecordMode mode(State state) { return RecordMode(std::make_shared<const State>(std::move(state))); }
};

// GOLDEN_RECORD: unset or "0" compares (false), "1" records (true); any
// other value is the message with which each golden check fails.
Result<bool, std::string> recording_asked(const Environment& environment);

// What GOLDEN_RECORD, GOLDEN_PRUNE and GOLDEN_UNREFERENCED ask of the golden
// stores. GOLDEN_RECORD unset or "0": compare, writing pending values where
// pending_folder() says and noting the golden files read, which are listed
// once a run that selected every case and in which every case passed has
// ended (GOLDEN_UNREFERENCED unset, empty or "list"), and fail the run too
// ("fail"). "1": record with the process's recorder, which notes on the
// console's standard error (never taken by a case's output capture), so the
// notes stay out of the report, and which reports stale files once the run
// has ended. GOLDEN_PRUNE unset or "0" keeps stale files, "1" removes them.
// Any other value of any: the message with which each golden check fails.
// The pending folder and the listing are settled by the first call of each
// mode.
Result<RecordMode, std::string> record_mode(const Environment& environment);

}  // namespace runner::golden
