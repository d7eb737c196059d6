#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "case_context.hpp"
#include "runner/golden.hpp"
#include "runner/source_position.hpp"
#include "sandbox_home.hpp"

namespace golden {

// The golden exit code of the case with short name `short_name`, read from
// `<dir>/<short_name>.exitcode`; a missing, unreadable or malformed file ends
// the case.
std::int32_t read_golden_exit_code(std::string_view short_name, const std::filesystem::path& dir);

// The exact bytes of `<dir>/<short_name>.stdout`; a file that cannot be read
// ends the case.
std::string read_golden_stdout(std::string_view short_name, const std::filesystem::path& dir);

// Ends the case at `where` unless the tool's exit code equals the one in the
// context's golden directory; the golden file is read now, after the run.
// In record mode, writes the tool's exit code (decimal and a line feed)
// into a golden file that does not already hold it, and passes. With a
// golden mode error in the context, ends the case with that message.
void check_exit_code(std::string_view short_name, const runner::golden::Outcome& outcome, runner::SourcePosition where,
                     const CaseContext& context);

// Ends the case at `where` unless the tool's stdout equals the golden bytes.
// In record mode, writes the tool's stdout into a golden file that does not
// already hold exactly those bytes, and passes. With a golden mode error in
// the context, ends the case with that message.
void check_stdout(std::string_view short_name, const runner::golden::Outcome& outcome, runner::SourcePosition where,
                  const CaseContext& context);

// Ends the case at `where` unless the tool's stderr, decoded as UTF-8 with
// replacement, contains `marker`; `verb` is "contain" or "mention".
void check_stderr_contains(std::string_view short_name, const runner::golden::Outcome& outcome, std::string_view marker,
                           std::string_view verb, runner::SourcePosition where);

// Ends the case at `where` unless something exists at
// .claude/kivory/testid/ready in the home.
void check_ready_file(const SandboxHome& home, runner::SourcePosition where);

}  // namespace golden
