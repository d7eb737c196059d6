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

Store::Store(std::filesystem::path folder, RecordMode mode) : folder_(std::move(folder)), mode_(std::move(mode)) {}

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

Store& Store::normalise_sandbox(const Sandbox& sandbox) { return normalise(folder_normaliser(sandbox.path(), "<sandbox>")); }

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

// Keeps the pending file of the verdict's golden file in step with it: a
// value that differs or has no golden file is written there for review, and
// one that passed leaves no pending file from an earlier run.
void settle_pending(const PendingFiles& pending, Verdict& verdict) {
  const bool wanted = verdict.kind == Verdict::Kind::Differs ||
                      (verdict.kind == Verdict::Kind::Unreadable && verdict.error == ENOENT);
  if (verdict.passed()) pending.remove(verdict.file);
  if (!wanted) return;
  verdict.pending = pending.path_of(verdict.file);
  verdict.pending_error = pending.write(verdict.file, verdict.actual);
  verdict.review_command = pending.review_command();
}

}  // namespace

Verdict Store::compare(std::string_view name, std::string_view value,
                       const std::function<bool(std::string_view, std::string_view)>& agrees) const {
  Verdict verdict;
  if (!stays_inside(name)) {
    verdict.kind = Verdict::Kind::NameRefused;
    verdict.file = std::filesystem::path(name);
    return verdict;
  }
  verdict.file = file(name);
  if (!mode_.error.empty()) {
    verdict.kind = Verdict::Kind::ModeError;
    verdict.mode_error = mode_.error;
    return verdict;
  }
  verdict.actual = normalised(value);
  // Read after the value is known, never before.
  FileRead golden = read_file(verdict.file);
  // The golden file holds a normalised value already (record mode writes
  // one): only the new value is normalised.
  if (golden.error == 0) verdict.expected = std::move(golden.bytes);
  const bool same = golden.error == 0 &&
                    (agrees ? agrees(verdict.expected, verdict.actual) : verdict.expected == verdict.actual);
  if (mode_.recorder != nullptr) {
    mode_.recorder->checked(verdict.file);
    if (!same) {
      verdict.error = mode_.recorder->record(verdict.file, verdict.actual);
      verdict.kind = verdict.error == 0 ? Verdict::Kind::Recorded : Verdict::Kind::RecordFailed;
    }
  } else {
    if (mode_.references != nullptr) mode_.references->read(verdict.file);
    if (golden.error != 0) {
      verdict.kind = Verdict::Kind::Unreadable;
      verdict.error = golden.error;
    } else if (!same) {
      verdict.kind = Verdict::Kind::Differs;
    }
  }
  if (mode_.pending != nullptr) settle_pending(*mode_.pending, verdict);
  return verdict;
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
    const std::string code = outcome.signal != 0 ? "signal " + std::to_string(outcome.signal)
                                                 : std::to_string(outcome.exit_code);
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
