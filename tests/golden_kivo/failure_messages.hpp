#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/case_failure.hpp"

namespace golden {

// The source file that declares the cases, as their failure positions name it.
inline constexpr std::string_view kCaseSourcePath = "tests\\golden_kivo";

// A position in the case source file.
constexpr runner::SourcePosition at(std::uint32_t line, std::uint32_t column) {
  return {kCaseSourcePath, line, column};
}

// Ends the running case: throws a CaseFailure with `message` at `where`.
[[noreturn]] void fail(std::string message, runner::SourcePosition where);

// "unexpected error: " followed by `description`: an error value met where
// success was required.
std::string unexpected_error_message(std::string_view description);

// "<context>: <description>", for a tool run that could not start.
std::string start_failure_message(std::string_view context, std::string_view description);

// The equality-assertion message, with an explanatory text or without one.
std::string equality_message(std::string_view left, std::string_view right, std::string_view text);
std::string equality_message(std::string_view left, std::string_view right);

// Bytes as "[b0, b1, ...]" in unsigned decimal; "[]" when empty.
std::string byte_list(std::string_view bytes);

}  // namespace golden
