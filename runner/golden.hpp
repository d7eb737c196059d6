#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Golden testing of a command-line program: run it in a private folder,
// capture what it did, and compare that with files kept in the project.
//
//   #include "runner/declare.hpp"
//   #include "runner/golden.hpp"
//
//   RUNNER_CASE(greets_by_name) {
//     runner::golden::Sandbox sandbox;
//     runner::golden::Command command{"./greet", {"--name", "Ada"}};
//     command.working_dir = sandbox.path();
//     const runner::golden::Outcome outcome = runner::golden::run_or_fail(command);
//     runner::golden::Store store("tests/golden");
//     store.check_outcome("greets_by_name", outcome, runner::golden::kAllStreams);
//   }
//
// check_outcome compares the exit status, standard output and standard error
// with greets_by_name.exitcode, .stdout and .stderr in the store's folder.
// A difference fails the case with the golden file's name, a diff, the
// pending file that holds the new value for review (greets_by_name.stdout.pending)
// and the command that accepts the change: the same command line with
// GOLDEN_RECORD=1 in front, which writes every checked value into its golden
// file instead. After a run that selected every case and in which every case
// passed, the golden files no case checked are listed (as stale after a
// recording run, where GOLDEN_PRUNE=1 removes them; as unreferenced after a
// comparing run, where GOLDEN_UNREFERENCED=fail fails the run).
// check_inline compares a value with a literal written at the call instead,
// which record mode rewrites in the source file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runner/declare.hpp"
#include "runner/result.hpp"

namespace runner::golden {

// ---- Errors as values

// An operating-system error the library met: its errno. text() is the
// one-line description its messages give it, naming the code, its kind and
// the system's message: "os error 2 (NotFound): No such file or directory".
struct OsError {
  int code = 0;

  std::string text() const;
  friend bool operator==(const OsError&, const OsError&) = default;
};

// ---- The sandbox

// A private folder (mode 0700) made in the system's temporary folder (TMPDIR,
// else /tmp) for one case, and removed with everything in it on every way
// out: when the owner is destroyed (after the process groups the case's
// programs left have been ended), or when the process ends first (an
// interrupt, an abandoned run). Move-only.
class Sandbox {
 public:
  // The state behind a sandbox; made only by the library.
  struct State;

  // A new sandbox; fails the running case at `where` when none can be made.
  explicit Sandbox(CallSite where = CallSite::here());
  // A new sandbox in `parent` (made absolute against the current folder),
  // named ".tmp" and six random letters or digits, or the error that kept
  // it from being made; fails nothing.
  static Result<Sandbox, OsError> make_in(const std::filesystem::path& parent);
  ~Sandbox();
  Sandbox(Sandbox&& other) noexcept;
  Sandbox& operator=(Sandbox&& other) noexcept;
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The folder's absolute path; empty once moved from.
  const std::filesystem::path& path() const;

 private:
  explicit Sandbox(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// ---- Running a program

// One run of a program: the program (a path, or a bare name looked up on
// PATH), its arguments, environment entries set on top of this process's
// own and names removed from it, the working folder (empty: this process's),
// the bytes given on standard input, and a time limit (zero: none).
struct Command {
  std::string program = {};
  std::vector<std::string> arguments = {};
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::vector<std::string> unset_environment = {};
  std::filesystem::path working_dir = {};
  std::string input = {};
  std::chrono::milliseconds time_limit{0};

  // Appends one argument.
  Command& arg(std::string word) {
    arguments.push_back(std::move(word));
    return *this;
  }
};

// What a run that started left: the exit code (-1 when a signal ended it),
// the signal that ended it (0 when it exited), and every byte it wrote to
// standard output and standard error, unchanged. A stream that could not be
// read whole holds no bytes, and its `_error` gives the errno of the failure
// (ENOMEM: its bytes did not fit in memory); 0 when it was read whole.
// `timed_out` tells that the time limit passed and the program's process
// group was ended (SIGTERM, then SIGKILL); the streams then hold what it
// wrote until then.
struct Outcome {
  std::int32_t exit_code = 0;
  std::string stdout_bytes = {};
  std::string stderr_bytes = {};
  int signal = 0;
  int stdout_error = 0;
  int stderr_error = 0;
  bool timed_out = false;
};

// Why `run` has no outcome: the error that kept the program from starting
// or from being waited for, and whether it is the working folder's (it
// cannot be entered), not the program's.
struct RunError {
  OsError error;
  bool in_working_dir = false;

  friend bool operator==(const RunError&, const RunError&) = default;
};

// Runs `command` as a child that leads a process group of its own, with its
// three standard streams on pipes, and waits for it. No descriptor of this
// process leaks into the child. Its output is read until each stream ends,
// or until the program has ended and nothing of its process group runs any
// more: then what the pipes hold is read and the run ends, so that a process
// that left the group (a daemon) and keeps a stream open never holds the run.
// The time limit bounds the whole run, reading included. On a thread that
// runs a case, whatever still runs in the group when the case ends is ended
// then. Safe to call from many threads at once. Returns what the program
// left, or the error that kept it from starting or from being waited for.
Result<Outcome, RunError> run(const Command& command);

// `command` as a POSIX shell would take it back: each word quoted where it
// needs to be.
std::string shell_words(const Command& command);

// Runs `command`; fails the running case at `where` when it cannot start,
// runs past its time limit or one of its streams cannot be read, with a
// message that names the command (and the working folder or the stream at
// fault).
Outcome run_or_fail(const Command& command, CallSite where = CallSite::here());

// ---- The golden store

// Rewrites a value before it is compared or recorded.
using Normaliser = std::function<std::string(std::string_view)>;

// A pattern that Store::replace_pattern cannot read; what() names the
// pattern, the offset in it and the reason.
class PatternError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// How a store's checks treat a value: compare it with its golden file, or
// record it there. Copyable; every copy shares what the mode keeps. The
// modes of record_mode() also write pending values and, when comparing,
// keep which golden files were read for the listing of unreferenced files;
// the two made here do neither.
class RecordMode {
 public:
  // What a mode keeps; made only by the library.
  struct State;

  // Compares each value with its golden file, and does nothing more.
  static RecordMode comparing();
  // Writes each value its golden file does not hold into that file (in one
  // step; a missing folder is an error) and names the file on `notes` as
  // "recorded <path>" and a line feed; notes null: on the process's standard
  // error, which no case's output capture takes.
  static RecordMode recording(std::FILE* notes = nullptr);

  // Whether the mode records.
  bool records() const;
  // The library's side of the mode; not for direct use.
  const State& state() const { return *state_; }

 private:
  explicit RecordMode(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  std::shared_ptr<const State> state_;
};

// The mode this process's environment asks for, or the message with which
// each golden check fails: GOLDEN_RECORD unset or 0 compares, 1 records,
// anything else is an error (so are wrong values of GOLDEN_PRUNE and
// GOLDEN_UNREFERENCED, which say what happens to stale and unreferenced
// files once the run has ended).
Result<RecordMode, std::string> record_mode();

// A value kept for review beside a check that failed: its pending file, and
// the command that reviews it, or the error that kept it from being written.
struct PendingValue {
  std::filesystem::path file;
  Result<std::string, OsError> review_command;
};

// What checking one value against one golden file came to: the golden
// file's path (for a refused name, the name) and, in `state`, one of the
// kinds below with what it knows. A value is shown as normalised.
struct Verdict {
  // The golden file holds the value.
  struct Agrees {};
  // Record mode wrote the value into the golden file.
  struct Recorded {};
  // The golden file holds something else; `pending` when the mode keeps
  // values for review.
  struct Differs {
    std::string expected;
    std::string actual;
    std::optional<PendingValue> pending;
  };
  // The golden file does not exist.
  struct Missing {
    std::string actual;
    std::optional<PendingValue> pending;
  };
  // The golden file exists but cannot be read.
  struct Unreadable {
    OsError error;
  };
  // Record mode could not write the golden file.
  struct RecordFailed {
    OsError error;
  };
  // The store's mode is an error: GOLDEN_RECORD (or a switch beside it)
  // holds a value it does not take.
  struct ModeError {
    std::string message;
  };
  // The name leaves the store's folder (absolute, or a .. in it).
  struct NameRefused {};

  std::filesystem::path file;
  std::variant<Agrees, Recorded, Differs, Missing, Unreadable, RecordFailed, ModeError, NameRefused> state;

  bool passed() const { return std::holds_alternative<Agrees>(state) || std::holds_alternative<Recorded>(state); }
  // The store's failure message: the golden file, the difference, and the
  // command that accepts the value. Empty when the check passed.
  std::string message() const;
};

// Which parts of an Outcome check_outcome compares.
enum Streams : unsigned { kExitCode = 1, kStdout = 2, kStderr = 4, kAllStreams = 7 };

// A folder of golden files, and the normalisers applied to every value
// before it is compared or recorded (none unless added); a golden file holds
// a value as normalised when it was recorded.
class Store {
 public:
  // A store over `folder` in the mode of record_mode().
  explicit Store(std::filesystem::path folder);
  // A store over `folder` in `mode`; given an error instead, each check
  // fails with it.
  Store(std::filesystem::path folder, Result<RecordMode, std::string> mode);

  // Normalisers, applied in the order added.
  Store& normalise(Normaliser normaliser);
  // Each `literal` becomes `replacement`.
  Store& replace(std::string literal, std::string replacement);
  // Each match of the regular expression `pattern` within a line becomes
  // `replacement` ($& names the match, $1.. the groups, $$ a dollar); matches
  // never span a line feed. The syntax is ECMAScript's: . [] [^] [[:alpha:]]
  // \d \w \s \D \W \S \b \B ^ $ | ( ) (?: ) * + ? {n} {n,} {n,m} and
  // their lazy forms, \n \r \t \f \v \0 \xHH \cX; bytes are matched one
  // by one. Matching takes at most the pattern's size times a line's length
  // for each match, and never exponential time. Throws PatternError on a
  // malformed pattern and on the constructs it does not read: back-references,
  // look-ahead and look-behind, \u escapes, [=x=] and [.x.] in brackets.
  Store& replace_pattern(const std::string& pattern, std::string replacement);
  // The sandbox's path becomes "<sandbox>", both as made and as the system
  // resolves it (links followed), which is how its programs see it.
  Store& normalise_sandbox(const Sandbox& sandbox);
  // The system's temporary folder (TMPDIR, else /tmp) becomes "<tmp>",
  // both as written and as the system resolves it.
  Store& normalise_temp_dir();

  const std::filesystem::path& folder() const { return folder_; }
  // The golden file `name` of this store. Checks refuse a name that is
  // empty or absolute or has a .. component, which would leave the folder.
  std::filesystem::path file(std::string_view name) const;
  // `value` after every normaliser.
  std::string normalised(std::string_view value) const;

  // Checks `value` against the golden file `name`, read now. In record mode
  // a file that agrees is left alone and any other gets the value. With a
  // mode that has pending files, a value that differs or has no golden file
  // is written to its pending file, and a value that agrees or is recorded
  // removes a pending file left from before. `agrees`
  // decides agreement of the golden bytes and the normalised value (default:
  // the same bytes).
  Verdict compare(std::string_view name, std::string_view value,
                  const std::function<bool(std::string_view golden, std::string_view value)>& agrees = {}) const;

  // Fails the running case at `where` with the verdict's message unless the
  // value agrees (or was recorded).
  void check(std::string_view name, std::string_view value, CallSite where = CallSite::here()) const;

  // Checks the parts of `outcome` named by `streams` against `<name>.exitcode`
  // (the exit code in decimal and a line feed; a signal that ended the
  // program as "signal N"), `<name>.stdout` and `<name>.stderr`, in that
  // order, and fails the case once with the messages of every part that
  // failed (one accept command at the end). A stream that could not be read
  // ends the case when it comes, and is neither compared nor recorded.
  void check_outcome(std::string_view name, const Outcome& outcome, unsigned streams = kAllStreams,
                     CallSite where = CallSite::here()) const;

  // The forms named after the running case (runner::current_case_name): its
  // name with each "::" a folder (adds::1,10 is the file 1,10 in the folder
  // adds) and, in each part, "/", "\", "%", control characters and bytes of
  // ill-formed UTF-8 written as %HH and a leading "." as %2E, so that a name
  // made from values stays inside the store's folder. check compares with
  // `<case>.golden`, check_outcome with `<case>.exitcode`, `.stdout` and
  // `.stderr`. They fail the case when its name has an empty part, and end
  // the process as a failed check does on a thread that runs no case.
  void check(std::string_view value, CallSite where = CallSite::here()) const;
  void check_outcome(const Outcome& outcome, unsigned streams = kAllStreams, CallSite where = CallSite::here()) const;

 private:
  // The running case's golden file name, before its suffix (see check(value)).
  std::string case_named_file(CallSite where) const;

  std::filesystem::path folder_;
  Result<RecordMode, std::string> mode_;
  std::vector<Normaliser> normalisers_;
};

// ---- Inline golden values

// Checks `value` against `expected`, a string literal written at the call
// itself, its second argument:
//
//   runner::golden::check_inline(render(table), R"(| a | b |
//   )");
//
// A difference fails the case at `where` with the diff (- the literal, + the
// value) and the command that accepts the value, as a golden file's does.
// In record mode (GOLDEN_RECORD=1) the case passes instead and the literal
// is rewritten to hold the value once the run has ended: each source file
// that has values to record is read again and replaced in one step, its
// literals replaced from the last to the first, every other byte kept. A
// literal is rewritten only while the text at the call's line and column is
// still the literal the program was compiled with; a case whose literal
// cannot be found then (the file is not found, or changed since the build)
// fails with the reason. The source file is the one the compiler named; a
// relative name is looked for from the current folder and then from each
// of its parents. The new literal is a raw string when the value fits in
// one (R"(...)", or with a delimiter R"x(...)x" when the value holds )"),
// else an ordinary literal with escapes; either compiles to exactly the
// value. The literal is taken whole, NUL bytes included.
template <std::size_t N>
void check_inline(std::string_view value, const char (&expected)[N], CallSite where = CallSite::here());
// The same after the normalisers of `normalising` (its folder is not used).
template <std::size_t N>
void check_inline(std::string_view value, const char (&expected)[N], const Store& normalising,
                  CallSite where = CallSite::here());

// check_inline's work, given the literal's bytes; record mode rewrites the
// second argument of the call at `where`, which must be that literal.
void check_inline_text(std::string_view value, std::string_view expected, CallSite where);
void check_inline_text(std::string_view value, std::string_view expected, const Store& normalising, CallSite where);

template <std::size_t N>
void check_inline(std::string_view value, const char (&expected)[N], CallSite where) {
  check_inline_text(value, std::string_view(expected, N - 1), where);
}

template <std::size_t N>
void check_inline(std::string_view value, const char (&expected)[N], const Store& normalising, CallSite where) {
  check_inline_text(value, std::string_view(expected, N - 1), normalising, where);
}

}  // namespace runner::golden

#endif  // RUNNER_LANGUAGE_SUPPORTED
