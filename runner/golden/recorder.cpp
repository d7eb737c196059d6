#include "runner/golden/recorder.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runner/golden/replace_file.hpp"
#include "runner/process/run_end.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

std::string path_text(const std::filesystem::path& path) { return decode_utf8_lossy(path.native()); }

// A switch that is "1" (on), "0" or unset (off); anything else is nullopt,
// with the value as text in `wrong_value`.
std::optional<bool> switch_value(const Environment& environment, std::string_view name, std::string& wrong_value) {
  const std::optional<std::string> value = environment.get(name);
  if (!value || *value == "0") return false;
  if (*value == "1") return true;
  wrong_value = decode_utf8_lossy(*value);
  return std::nullopt;
}

}  // namespace

void Recorder::note(const std::string& line) const {
  // One call per line, so notes from cases running at once never interleave.
  std::fputs(line.c_str(), notes_);
  std::fflush(notes_);
}

int Recorder::record(const std::filesystem::path& path, std::string_view bytes) const {
  if (int error = replace_file(path, bytes)) return error;
  note("recorded " + path_text(path) + "\n");
  return 0;
}

void Recorder::checked(const std::filesystem::path& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  checked_[path.parent_path()].insert(path.filename().native());
}

void Recorder::report_stale(bool selected_every_case, bool every_case_passed, bool prune) const {
  const std::string what = prune ? "not pruning stale golden files: " : "not listing stale golden files: ";
  if (!selected_every_case) return note(what + "the run did not select every case\n");
  if (!every_case_passed) return note(what + "not every case passed\n");
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [folder, names] : checked_) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().native();
      if (name.empty() || name[0] == '.' || names.count(name) != 0) continue;
      std::error_code kind_error;
      if (!entry.is_regular_file(kind_error)) continue;
      stale.push_back(entry.path());
    }
    if (error) {
      note("could not look for stale golden files in " + path_text(folder) + ": " + describe_os_error(error) + "\n");
      continue;
    }
    std::sort(stale.begin(), stale.end());
    for (const std::filesystem::path& file : stale) {
      if (!prune) {
        note("stale golden file: " + path_text(file) + "\n");
      } else if (std::error_code removal; std::filesystem::remove(file, removal)) {
        note("removed stale golden file: " + path_text(file) + "\n");
      } else {
        note("could not remove stale golden file " + path_text(file) + ": " + describe_os_error(removal) + "\n");
      }
    }
  }
}

RecordMode record_mode(const Environment& environment, StaleFiles stale) {
  std::string value;
  const std::optional<bool> recording = switch_value(environment, "GOLDEN_RECORD", value);
  if (!recording) return {nullptr, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '" + value + "'"};
  if (stale == StaleFiles::ignore) {
    if (!*recording) return {};
    static const Recorder* const without_stale_report = new Recorder(console_stderr());
    return {without_stale_report, {}};
  }
  const std::optional<bool> pruning = switch_value(environment, "GOLDEN_PRUNE", value);
  if (!pruning) return {nullptr, "GOLDEN_PRUNE must be 1 (remove stale golden files) or 0 (keep them), not '" + value + "'"};
  if (!*recording) return {};
  // Made once, on the first store that records; it reports stale files
  // once the run has ended.
  static const Recorder* const on_standard_error = [prune = *pruning] {
    const Recorder* recorder = new Recorder(console_stderr());
    at_run_end([recorder, prune](const RunEnd& end) {
      recorder->report_stale(end.selected_every_case, end.every_case_passed, prune);
    });
    return recorder;
  }();
  return {on_standard_error, {}};
}

RecordMode record_mode() { return record_mode(Environment::process()); }

}  // namespace runner::golden
