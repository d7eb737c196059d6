#include <cerrno>
#include <vector>

#include "runner/golden.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/golden/normalisers.hpp"
#include "runner/golden/pending_files.hpp"
#include "runner/golden/recorder.hpp"
#include "runner/golden/references.hpp"
#include "runner/golden/temp_dir.hpp"
#include "runner/golden/verdict_text.hpp"
#include "runner/support/environment.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

// One captured stream of an Outcome, as check_outcome checks it.
struct CheckedStream {
  Streams part;
  const char* suffix;
  const char* name;
  const std::string& bytes;
  int error;
};

}  // namespace

Store::Store(std::filesystem::path folder) : Store(std::move(folder), record_mode()) {}

Store::Store(std::filesystem::path folder, Result<RecordMode, std::string> mode)
    : folder_(std::move(folder)), mode_(std::move(mode)) {}

Store& Store::normalise(Normaliser normaliser) {
  normalisers_.push_back(std::move(normaliser));
  return *this;
}

Store& Store::replace(std::string literal, std::string replacement) {
  return normalise(literal_normaliser(std::move(literal), std::move(replacement)));
}

Store& Store::replace_pattern(const std::string& pattern, std::string replacement) {
  return normalise(pattern_normaliser(pattern, std::move(replacement)));
}

Store& Store::normalise_sandbox(const Sandbox& sandbox) {
  return normalise(folder_normaliser(sandbox.path(), "<sandbox>"));
}

Store& Store::normalise_temp_dir() {
  return normalise(folder_normaliser(system_temp_dir(Environment::process()), "<tmp>"));
}

std::filesystem::path Store::file(std::string_view name) const { return folder_ / name; }

std::string Store::normalised(std::string_view value) const {
  std::string text(value);
  for (const Normaliser& normaliser : normalisers_) text = normaliser(text);
  return text;
}

namespace {

// Whether the golden file `name` stays inside its store's folder: not empty,
// relative, and without a .. component.
bool stays_inside(std::string_view name) {
  const std::filesystem::path path(name);
  if (name.empty() || path.has_root_path()) return false;
  for (const std::filesystem::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// The pending value of the golden file `golden`, which differs from `actual`
// or is missing: written there for review.
PendingValue keep_pending(const PendingFiles& pending, const std::filesystem::path& golden, std::string_view actual) {
  PendingValue kept{pending.path_of(golden), pending.review_command()};
  if (const int error = pending.write(golden, actual)) kept.review_command = failed(OsError{error});
  return kept;
}

}  // namespace

Verdict Store::compare(std::string_view name, std::string_view value,
                       const std::function<bool(std::string_view, std::string_view)>& agrees) const {
  if (!stays_inside(name)) return Verdict{std::filesystem::path(name), Verdict::NameRefused{}};
  const std::filesystem::path golden_file = file(name);
  if (!mode_) return Verdict{golden_file, Verdict::ModeError{mode_.error()}};
  const RecordMode::State& mode = mode_->state();
  std::string actual = normalised(value);
  // Read after the value is known, never before. The golden file holds a
  // normalised value already (record mode writes one): only the new value
  // is normalised.
  Result<std::string, OsError> golden = read_file(golden_file);
  const bool same = golden && (agrees ? agrees(*golden, actual) : *golden == actual);
  if (mode.recorder != nullptr) {
    mode.recorder->checked(golden_file);
    if (!same) {
      if (const int error = mode.recorder->record(golden_file, actual)) {
        return Verdict{golden_file, Verdict::RecordFailed{OsError{error}}};
      }
    }
    // The golden file holds the value now: a pending file left from an
    // earlier run has had its day.
    if (mode.pending != nullptr) mode.pending->remove(golden_file);
    if (same) return Verdict{golden_file, Verdict::Agrees{}};
    return Verdict{golden_file, Verdict::Recorded{}};
  }
  if (mode.references != nullptr) mode.references->read(golden_file);
  // A value that agrees leaves no pending file from an earlier run; one
  // that differs or has no golden file is kept there for review.
  if (same) {
    if (mode.pending != nullptr) mode.pending->remove(golden_file);
    return Verdict{golden_file, Verdict::Agrees{}};
  }
  std::optional<PendingValue> pending;
  const bool missing = !golden && golden.error().code == ENOENT;
  if (golden || missing) {
    if (mode.pending != nullptr) pending = keep_pending(*mode.pending, golden_file, actual);
  }
  if (golden)
    return Verdict{golden_file, Verdict::Differs{std::move(golden).value(), std::move(actual), std::move(pending)}};
  if (missing) return Verdict{golden_file, Verdict::Missing{std::move(actual), std::move(pending)}};
  return Verdict{golden_file, Verdict::Unreadable{golden.error()}};
}

void Store::check(std::string_view name, std::string_view value, CallSite where) const {
  const Verdict verdict = compare(name, value);
  // Fails as a check does, recording the failure and returning in tear-down
  // while an exception unwinds.
  if (!verdict.passed()) runner::check(false, verdict.message(), where);
}

void Store::check_outcome(std::string_view name, const Outcome& outcome, unsigned streams, CallSite where) const {
  const std::string base(name);
  std::vector<Verdict> failed;
  if ((streams & kExitCode) != 0) {
    const std::string code =
        outcome.signal != 0 ? "signal " + std::to_string(outcome.signal) : std::to_string(outcome.exit_code);
    Verdict verdict = compare(base + ".exitcode", code + "\n");
    if (!verdict.passed()) failed.push_back(std::move(verdict));
  }
  const CheckedStream checked[] = {
      {kStdout, ".stdout", "standard output", outcome.stdout_bytes, outcome.stdout_error},
      {kStderr, ".stderr", "standard error", outcome.stderr_bytes, outcome.stderr_error},
  };
  for (const CheckedStream& stream : checked) {
    if ((streams & stream.part) == 0) continue;
    // What is left of a stream that could not be read is no value.
    if (stream.error != 0) {
      fail("golden file " + decode_utf8_lossy(file(base + stream.suffix).native()) + " is not checked: the " +
               stream.name + " could not be read: " + describe_os_error(stream.error),
           where);
    }
    Verdict verdict = compare(base + stream.suffix, stream.bytes);
    if (!verdict.passed()) failed.push_back(std::move(verdict));
  }
  if (!failed.empty()) runner::check(false, verdicts_message(failed), where);
}

}  // namespace runner::golden
