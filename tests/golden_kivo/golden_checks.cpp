#include "tests/golden_kivo/golden_checks.hpp"

#include "runner/golden.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"
#include "tests/golden_kivo/exit_code_text.hpp"
#include "tests/golden_kivo/failure_messages.hpp"
#include "tests/golden_kivo/file_system.hpp"

namespace golden {

namespace {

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
  message += runner::decode_utf8_lossy(path.native());
  message += ": ";
  message += reason;
  fail(std::move(message), where);
}

[[noreturn]] void fail_read(const std::filesystem::path& path, std::string_view reason, runner::SourcePosition where) {
  fail_on("read", path, reason, where);
}

// The store of the context's golden folder, in the context's mode.
runner::golden::Store store_of(const CaseContext& context) {
  return runner::golden::Store(context.golden_dir, {context.recorder, context.golden_mode_error});
}

// Ends the case at `where` for a verdict the store could not come to: the
// mode is not valid, or record mode could not write the golden file.
void fail_unless_settled(const runner::golden::Verdict& verdict, runner::SourcePosition where) {
  using Kind = runner::golden::Verdict::Kind;
  if (verdict.kind == Kind::ModeError) fail(verdict.mode_error, where);
  if (verdict.kind == Kind::RecordFailed) fail_on("write", verdict.file, runner::describe_os_error(verdict.error), where);
}

}  // namespace

std::int32_t read_golden_exit_code(std::string_view short_name, const std::filesystem::path& dir) {
  const std::filesystem::path path = golden_file(dir, short_name, ".exitcode");
  FileRead file = read_file(path);
  if (file.error != 0) fail_read(path, runner::describe_os_error(file.error), kReadExitCode);
  if (!runner::is_valid_utf8(file.bytes)) fail_read(path, "stream did not contain valid UTF-8", kReadExitCode);
  ParsedInt parsed = parse_int32(trim_white_space(file.bytes));
  if (!parsed.value) fail(unexpected_error_message(describe_int_error(parsed.error)), kParseExitCode);
  return *parsed.value;
}

std::string read_golden_stdout(std::string_view short_name, const std::filesystem::path& dir) {
  const std::filesystem::path path = golden_file(dir, short_name, ".stdout");
  FileRead file = read_file(path);
  if (file.error != 0) fail_read(path, runner::describe_os_error(file.error), kReadStdout);
  return std::move(file.bytes);
}

void check_exit_code(std::string_view short_name, const ToolOutcome& outcome, runner::SourcePosition where,
                     const CaseContext& context) {
  using Kind = runner::golden::Verdict::Kind;
  // In record mode a golden file that holds the same number (white space
  // and a sign aside) is left as it is; any other gets the decimal and a
  // line feed.
  const auto same_number = [&](std::string_view golden, std::string_view) {
    return runner::is_valid_utf8(golden) && parse_int32(trim_white_space(golden)).value == outcome.exit_code;
  };
  std::string name(short_name);
  name += ".exitcode";
  const runner::golden::Verdict verdict =
      store_of(context).compare(name, std::to_string(outcome.exit_code) + "\n", same_number);
  fail_unless_settled(verdict, where);
  if (verdict.kind == Kind::Unreadable) fail_read(verdict.file, runner::describe_os_error(verdict.error), kReadExitCode);
  if (verdict.passed()) return;
  if (!runner::is_valid_utf8(verdict.expected)) fail_read(verdict.file, "stream did not contain valid UTF-8", kReadExitCode);
  ParsedInt parsed = parse_int32(trim_white_space(verdict.expected));
  if (!parsed.value) fail(unexpected_error_message(describe_int_error(parsed.error)), kParseExitCode);
  std::string text = "exit code mismatch for ";
  text += short_name;
  fail(equality_message(std::to_string(outcome.exit_code), std::to_string(*parsed.value), text), where);
}

void check_stdout(std::string_view short_name, const ToolOutcome& outcome, runner::SourcePosition where,
                  const CaseContext& context) {
  using Kind = runner::golden::Verdict::Kind;
  std::string name(short_name);
  name += ".stdout";
  const runner::golden::Verdict verdict = store_of(context).compare(name, outcome.stdout_bytes);
  fail_unless_settled(verdict, where);
  if (verdict.kind == Kind::Unreadable) fail_read(verdict.file, runner::describe_os_error(verdict.error), kReadStdout);
  if (verdict.passed()) return;
  fail(equality_message(byte_list(verdict.actual), byte_list(verdict.expected)), where);
}

void check_stderr_contains(std::string_view short_name, const ToolOutcome& outcome, std::string_view marker,
                           std::string_view verb, runner::SourcePosition where) {
  const std::string decoded = runner::decode_utf8_lossy(outcome.stderr_bytes);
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
  if (entry_exists(home.path() / ".claude/kivory/testid/ready")) return;
  golden::fail("assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()", where);
}

}  // namespace golden
