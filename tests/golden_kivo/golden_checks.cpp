/*
 * Compares what a tool run produced with the stored golden files and ends the case at the first
 * mismatch. The exit code and stdout checks ask a Store for a verdict, let fail_unless_settled
 * throw for verdicts without a golden value, return on a pass, and otherwise report the
 * difference. The stderr and ready-file checks use no golden file. The read functions load golden
 * values directly, without a Store, and fail with the same wording and positions as the checks.
 */
#include "golden_checks.hpp"

#include <cerrno>
#include <variant>

#include "exit_code_text.hpp"
#include "failure_messages.hpp"
#include "file_system.hpp"
#include "runner/golden.hpp"
#include "utf8.hpp"

namespace golden {

namespace {

// Problems with a golden file are reported at these fixed positions, whichever check met them;
// mismatches use the position the caller passes.
constexpr runner::SourcePosition kReadExitCode = at(64, 29);
constexpr runner::SourcePosition kParseExitCode = at(65, 28);
constexpr runner::SourcePosition kReadStdout = at(72, 29);

std::filesystem::path golden_file(const std::filesystem::path& dir, std::string_view short_name,
                                  std::string_view extension) {
  std::string name(short_name);
  name += extension;
  return dir / name;
}

[[noreturn]] void fail_on(std::string_view verb, const std::filesystem::path& path, std::string_view reason,
                          runner::SourcePosition where) {
  std::string message = "Failed to ";
  message += verb;
  message += ' ';
  // A path may hold any bytes, so it is decoded leniently to keep the message readable as text.
  message += decode_utf8_lossy(path.native());
  message += ": ";
  message += reason;
  fail(std::move(message), where);
}

[[noreturn]] void fail_read(const std::filesystem::path& path, std::string_view reason, runner::SourcePosition where) {
  fail_on("read", path, reason, where);
}

using runner::golden::Verdict;

// The store of the context's golden folder, in the context's mode.
runner::golden::Store store_of(const CaseContext& context) {
  return runner::golden::Store(context.golden_dir, context.golden_mode);
}

// Ends the case for a verdict that holds no golden value to compare: the
// mode is not valid (at `where`), record mode could not write the golden
// file (at `where`), or the golden file is missing or cannot be read (at
// `reading`).
void fail_unless_settled(const Verdict& verdict, runner::SourcePosition where, runner::SourcePosition reading) {
  // Each branch throws, so a normal return means that none of these four states holds. The caller
  // still has to tell a pass from a difference.
  if (const auto* mode = std::get_if<Verdict::ModeError>(&verdict.state)) fail(mode->message, where);
  if (const auto* failed = std::get_if<Verdict::RecordFailed>(&verdict.state)) {
    fail_on("write", verdict.file, failed->error.text(), where);
  }
  // This verdict carries no error of its own, so the system's text for ENOENT stands in for it.
  if (std::holds_alternative<Verdict::Missing>(verdict.state)) fail_read(verdict.file, OsError{ENOENT}.text(), reading);
  if (const auto* unreadable = std::get_if<Verdict::Unreadable>(&verdict.state)) {
    fail_read(verdict.file, unreadable->error.text(), reading);
  }
}

}  // namespace

std::int32_t read_golden_exit_code(std::string_view short_name, const std::filesystem::path& dir) {
  const std::filesystem::path path = golden_file(dir, short_name, ".exitcode");
  const runner::Result<std::string, OsError> file = read_file(path);
  if (!file) fail_read(path, file.error().text(), kReadExitCode);
  // This has to come before the trimming, because trim_white_space requires valid UTF-8.
  if (!is_valid_utf8(*file)) fail_read(path, "stream did not contain valid UTF-8", kReadExitCode);
  ParsedInt parsed = parse_int32(trim_white_space(*file));
  // An empty file, or one of white space alone, ends here with the kind Empty.
  if (!parsed.value) fail(unexpected_error_message(describe_int_error(parsed.error)), kParseExitCode);
  return *parsed.value;
}

// The bytes come back unchanged, with no UTF-8 check and no trimming, since stdout may hold
// anything. An empty file gives an empty string.
std::string read_golden_stdout(std::string_view short_name, const std::filesystem::path& dir) {
  const std::filesystem::path path = golden_file(dir, short_name, ".stdout");
  runner::Result<std::string, OsError> file = read_file(path);
  if (!file) fail_read(path, file.error().text(), kReadStdout);
  return std::move(file).value();
}

void check_exit_code(std::string_view short_name, const runner::golden::Outcome& outcome, runner::SourcePosition where,
                     const CaseContext& context) {
  // In record mode a golden file that holds the same number (white space
  // and a sign aside) is left as it is; any other gets the decimal and a
  // line feed.
  const auto same_number = [&](std::string_view golden, std::string_view) {
    // The UTF-8 test guards the trimming. A text that does not parse has no value and so equals no
    // exit code, while "+3" with spaces around it matches 3.
    return is_valid_utf8(golden) && parse_int32(trim_white_space(golden)).value == outcome.exit_code;
  };
  std::string name(short_name);
  name += ".exitcode";
  const Verdict verdict = store_of(context).compare(name, std::to_string(outcome.exit_code) + "\n", same_number);
  fail_unless_settled(verdict, where, kReadExitCode);
  if (verdict.passed()) return;
  // Passes have returned and the states without a golden value have thrown, so a difference is
  // what remains here; std::get would throw on any other state.
  const std::string& expected = std::get<Verdict::Differs>(verdict.state).expected;
  // The stored text may differ because it is no number at all. Then the case fails over the golden
  // file, not with a mismatch between two numbers.
  if (!is_valid_utf8(expected)) fail_read(verdict.file, "stream did not contain valid UTF-8", kReadExitCode);
  ParsedInt parsed = parse_int32(trim_white_space(expected));
  if (!parsed.value) fail(unexpected_error_message(describe_int_error(parsed.error)), kParseExitCode);
  std::string text = "exit code mismatch for ";
  text += short_name;
  // The run's code is on the left and the golden one on the right: a run that exits with 2 against
  // a golden 0 shows left 2, right 0.
  fail(equality_message(std::to_string(outcome.exit_code), std::to_string(*parsed.value), text), where);
}

void check_stdout(std::string_view short_name, const runner::golden::Outcome& outcome, runner::SourcePosition where,
                  const CaseContext& context) {
  std::string name(short_name);
  name += ".stdout";
  const Verdict verdict = store_of(context).compare(name, outcome.stdout_bytes);
  fail_unless_settled(verdict, where, kReadStdout);
  if (verdict.passed()) return;
  const Verdict::Differs& differs = std::get<Verdict::Differs>(verdict.state);
  // Listing byte values makes differences visible that text would hide, such as a missing line
  // feed: "a\n" shows as [97, 10] and "a" as [97].
  fail(equality_message(byte_list(differs.actual), byte_list(differs.expected)), where);
}

void check_stderr_contains(std::string_view short_name, const runner::golden::Outcome& outcome, std::string_view marker,
                           std::string_view verb, runner::SourcePosition where) {
  // Stderr is decoded leniently, so stray bytes neither stop the search nor spoil the message. The
  // marker may stand anywhere in the text.
  const std::string decoded = decode_utf8_lossy(outcome.stderr_bytes);
  if (decoded.find(marker) != std::string::npos) return;
  std::string message(short_name);
  message += " stderr should ";
  message += verb;
  message += " '";
  message += marker;
  message += "', got: ";
  message += decoded;
  fail(std::move(message), where);
}

void check_ready_file(const SandboxHome& home, runner::SourcePosition where) {
  // Existence is enough: the content is not read, and a folder of that name would pass too.
  if (entry_exists(home.path() / ".claude/kivory/testid/ready")) return;
  golden::fail("assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()", where);
}

}  // namespace golden
