#include "runner/golden/recorder.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/golden/file_system.hpp"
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

// GOLDEN_UNREFERENCED: unset, empty or "list" only lists (false), "fail"
// fails the run too (true); anything else is nullopt, with the value as text
// in `wrong_value`.
std::optional<bool> unreferenced_switch(const Environment& environment, std::string& wrong_value) {
  const std::optional<std::string> value = environment.get("GOLDEN_UNREFERENCED");
  if (!value || value->empty() || *value == "list") return false;
  if (*value == "fail") return true;
  wrong_value = decode_utf8_lossy(*value);
  return std::nullopt;
}

// Names each unreferenced file on `notes`, and, when `fail`, a last line that
// says the run fails for them. Returns whether it named any.
bool list_unreferenced(const Unreferenced& found, bool fail, std::FILE* notes) {
  std::string text;
  for (const std::string& error : found.errors) {
    text += "could not look for unreferenced golden files in " + error + "\n";
  }
  for (const std::filesystem::path& file : found.golden) {
    text += "unreferenced golden file: " + path_text(file) + "\n";
  }
  for (const std::filesystem::path& file : found.pending) {
    text += "unreferenced pending file: " + path_text(file) + "\n";
  }
  const std::size_t count = found.golden.size() + found.pending.size();
  if (fail && count != 0) {
    text += "the run fails: " + std::to_string(count) + (count == 1 ? " file" : " files") +
            " that no check read (GOLDEN_UNREFERENCED=fail)\n";
  }
  std::fputs(text.c_str(), notes);
  std::fflush(notes);
  return count != 0;
}

// What a comparing run keeps: where its pending values go, and the golden
// files its checks read. Made once, never freed (case threads may use it).
struct ComparingRun {
  PendingFiles pending;
  References references;
};

// What a recording run keeps: its recorder, and where pending values lie.
struct RecordingRun {
  Recorder recorder;
  PendingFiles pending;
};

}  // namespace

void Recorder::note(const std::string& line) const {
  // One call per line, so notes from cases running at once never interleave.
  std::fputs(line.c_str(), notes_);
  std::fflush(notes_);
}

int Recorder::record(const std::filesystem::path& path, std::string_view bytes) const {
  int error = replace_file(path, bytes);
  if (error == ENOENT && missing_ == MissingFolders::make && path.has_parent_path()) {
    error = make_directories(path.parent_path());
    if (error == 0) error = replace_file(path, bytes);
  }
  if (error != 0) return error;
  note("recorded " + path_text(path) + "\n");
  return 0;
}

void Recorder::checked(const std::filesystem::path& path) const { checked_.read(path); }

void Recorder::report_stale(bool selected_every_case, bool every_case_passed, bool prune,
                            const PendingFiles& pending) const {
  const std::string what = prune ? "not pruning stale golden files: " : "not listing stale golden files: ";
  if (!selected_every_case) return note(what + "the run did not select every case\n");
  if (!every_case_passed) return note(what + "not every case passed\n");
  const Unreferenced stale = checked_.unreferenced(pending);
  for (const std::string& error : stale.errors) note("could not look for stale golden files in " + error + "\n");
  const std::pair<const char*, const std::vector<std::filesystem::path>*> kinds[] = {{"golden", &stale.golden},
                                                                                     {"pending", &stale.pending}};
  for (const auto& [kind, files] : kinds) {
    for (const std::filesystem::path& file : *files) {
      const std::string stale_file = std::string("stale ") + kind + " file";
      if (!prune) {
        note(stale_file + ": " + path_text(file) + "\n");
      } else if (std::error_code removal; std::filesystem::remove(file, removal)) {
        note("removed " + stale_file + ": " + path_text(file) + "\n");
      } else {
        note("could not remove " + stale_file + " " + path_text(file) + ": " + describe_os_error(removal) + "\n");
      }
    }
  }
}

Result<bool, std::string> recording_asked(const Environment& environment) {
  std::string value;
  const std::optional<bool> recording = switch_value(environment, "GOLDEN_RECORD", value);
  if (!recording) return failed("GOLDEN_RECORD must be 1 (record) or 0 (compare), not '" + value + "'");
  return *recording;
}

Result<RecordMode, std::string> record_mode(const Environment& environment) {
  Result<bool, std::string> recording = recording_asked(environment);
  if (!recording) return failed(std::move(recording).error());
  std::string value;
  const std::optional<bool> pruning = switch_value(environment, "GOLDEN_PRUNE", value);
  if (!pruning)
    return failed("GOLDEN_PRUNE must be 1 (remove stale golden files) or 0 (keep them), not '" + value + "'");
  const std::optional<bool> failing = unreferenced_switch(environment, value);
  if (!failing) {
    return failed(
        "GOLDEN_UNREFERENCED must be fail (fail the run on files no check read) or list (only "
        "list them), not '" +
        value + "'");
  }
  if (!*recording) {
    // Made once, on the first store that compares; it lists the files no
    // check read once the run has ended.
    static const ComparingRun* const comparing = [&environment, fail = *failing] {
      auto* run = new ComparingRun{PendingFiles(pending_folder(environment)), {}};
      at_run_end([run, fail](const RunEnd& end) {
        if (!end.selected_every_case || !end.every_case_passed) return;
        if (list_unreferenced(run->references.unreferenced(run->pending), fail, console_stderr()) && fail) {
          fail_run_at_end();
        }
      });
      return run;
    }();
    return RecordMode::State::mode({.pending = &comparing->pending, .references = &comparing->references});
  }
  // Made once, on the first store that records; it reports stale files
  // once the run has ended.
  static const RecordingRun* const recording_run = [&environment, prune = *pruning] {
    auto* run = new RecordingRun{Recorder(console_stderr(), Recorder::MissingFolders::make),
                                 PendingFiles(pending_folder(environment))};
    at_run_end([run, prune](const RunEnd& end) {
      run->recorder.report_stale(end.selected_every_case, end.every_case_passed, prune, run->pending);
    });
    return run;
  }();
  return RecordMode::State::mode({.recorder = &recording_run->recorder, .pending = &recording_run->pending});
}

Result<RecordMode, std::string> record_mode() { return record_mode(Environment::process()); }

RecordMode RecordMode::comparing() { return State::mode({}); }

RecordMode RecordMode::recording(std::FILE* notes) {
  auto recorder = std::make_shared<const Recorder>(notes != nullptr ? notes : console_stderr());
  const Recorder* used = recorder.get();
  return State::mode({.recorder = used, .owned = std::move(recorder)});
}

bool RecordMode::records() const { return state_->recorder != nullptr; }

}  // namespace runner::golden
