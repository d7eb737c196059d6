#include "tests/golden_kivo/golden_checks.hpp"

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

// Record mode: a golden file that already `agrees` with the tool is left as
// it is; any other gets `bytes`. A failed write ends the case at `where`.
void record(const GoldenRecorder& recorder, const std::filesystem::path& path, bool agrees, std::string_view bytes,
            runner::SourcePosition where) {
  if (agrees) return;
  if (int error = recorder.record(path, bytes)) fail_on("write", path, runner::describe_os_error(error), where);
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
  if (!context.golden_mode_error.empty()) fail(context.golden_mode_error, where);
  if (context.recorder != nullptr) {
    const std::filesystem::path path = golden_file(context.golden_dir, short_name, ".exitcode");
    const FileRead file = read_file(path);
    const bool agrees = file.error == 0 && runner::is_valid_utf8(file.bytes) &&
                        parse_int32(trim_white_space(file.bytes)).value == outcome.exit_code;
    record(*context.recorder, path, agrees, std::to_string(outcome.exit_code) + "\n", where);
    return;
  }
  const std::int32_t expected = read_golden_exit_code(short_name, context.golden_dir);
  if (outcome.exit_code == expected) return;
  std::string text = "exit code mismatch for ";
  text += short_name;
  fail(equality_message(std::to_string(outcome.exit_code), std::to_string(expected), text), where);
}

void check_stdout(std::string_view short_name, const ToolOutcome& outcome, runner::SourcePosition where,
                  const CaseContext& context) {
  if (!context.golden_mode_error.empty()) fail(context.golden_mode_error, where);
  if (context.recorder != nullptr) {
    const std::filesystem::path path = golden_file(context.golden_dir, short_name, ".stdout");
    const FileRead file = read_file(path);
    record(*context.recorder, path, file.error == 0 && file.bytes == outcome.stdout_bytes, outcome.stdout_bytes,
           where);
    return;
  }
  const std::string expected = read_golden_stdout(short_name, context.golden_dir);
  if (outcome.stdout_bytes == expected) return;
  fail(equality_message(byte_list(outcome.stdout_bytes), byte_list(expected)), where);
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
  fail("assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()", where);
}

}  // namespace golden
