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

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/declare.hpp"

namespace runner::golden {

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
  // Takes over a sandbox state made by the library.
  explicit Sandbox(std::unique_ptr<State> state);
  ~Sandbox();
  Sandbox(Sandbox&& other) noexcept;
  Sandbox& operator=(Sandbox&& other) noexcept;
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The folder's absolute path; empty once moved from.
  const std::filesystem::path& path() const;

 private:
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
struct Outcome {
  std::int32_t exit_code = 0;
  std::string stdout_bytes = {};
  std::string stderr_bytes = {};
  int signal = 0;
  int stdout_error = 0;
  int stderr_error = 0;
};

// The result of `run`: `error` is 0 when the program ran to its end and
// `output` holds what it left, else the errno that kept it from starting or
// from being waited for; `working_dir_failed` tells that the error is the
// working folder's (it cannot be entered), not the program's. `timed_out`
// tells that the time limit passed and the program's process group was
// ended (SIGTERM, then SIGKILL); `output` then holds what it wrote until then.
struct RunResult {
  int error = 0;
  Outcome output = {};
  bool timed_out = false;
  bool working_dir_failed = false;
};

// Runs `command` as a child that leads a process group of its own, with its
// three standard streams on pipes, and waits for it. No descriptor of this
// process leaks into the child. Its output is read until each stream ends,
// or until the program has ended and nothing of its process group runs any
// more: then what the pipes hold is read and the run ends, so that a process
// that left the group (a daemon) and keeps a stream open never holds the run.
// The time limit bounds the whole run, reading included. On a thread that
// runs a case, whatever still runs in the group when the case ends is ended
// then. Safe to call from many threads at once.
RunResult run(const Command& command);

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

// Record mode, from GOLDEN_RECORD: a recorder (owned by the library) when
// recording, and the message with which every check fails when the value is
// neither 1 nor 0. The library's own modes also say where pending values go
// (none: no pending file is written or removed) and, when comparing, keep
// which golden files were read (none: the run lists no unreferenced files).
class Recorder;
class PendingFiles;
class References;
struct RecordMode {
  const Recorder* recorder = nullptr;
  std::string error = {};
  const PendingFiles* pending = nullptr;
  const References* references = nullptr;
};

// The mode GOLDEN_RECORD asks of this process: unset or 0 compares, 1
// records, anything else is an error.
RecordMode record_mode();

// What checking one value against one golden file came to.
struct Verdict {
  enum class Kind {
    Agrees,        // the golden file holds the value
    Recorded,      // record mode wrote the value into the golden file
    Differs,       // the golden file holds something else
    Unreadable,    // the golden file is missing (error ENOENT) or cannot be read
    RecordFailed,  // record mode could not write the golden file
    ModeError,     // GOLDEN_RECORD holds neither 1 nor 0
    NameRefused,   // the name leaves the store's folder (absolute, or a .. in it)
  };
  Kind kind = Kind::Agrees;
  std::filesystem::path file = {};
  std::string expected = {};  // the golden file's bytes, when read
  std::string actual = {};    // the value, normalised
  int error = 0;         // errno, for Unreadable and RecordFailed
  std::string mode_error = {};
  // Where a value that differs or has no golden file was written for review
  // (empty: nowhere), the errno when that failed, and the command that
  // reviews it.
  std::filesystem::path pending = {};
  int pending_error = 0;
  std::string review_command = {};

  bool passed() const { return kind == Kind::Agrees || kind == Kind::Recorded; }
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
  Store(std::filesystem::path folder, RecordMode mode);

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

 private:
  std::filesystem::path folder_;
  RecordMode mode_;
  std::vector<Normaliser> normalisers_;
};

}  // namespace runner::golden

#endif  // RUNNER_LANGUAGE_SUPPORTED
