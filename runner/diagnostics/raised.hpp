#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/source_position.hpp"

namespace runner {

// What is known about the failure a case raised: its message when it carried
// text, else the (demangled) type name of its non-text payload.
struct RaisedFailure {
  bool is_text = true;
  std::string text;       // the message, when is_text
  std::string type_name;  // the payload's type, when !is_text
};

// The failure currently being handled, as the runner judges and reports it:
// what decide_outcome needs, and the position, message and frames of the
// failure report.
struct RaisedReport {
  RaisedFailure failure;
  std::optional<SourcePosition> position;
  std::string message;
  std::vector<void*> frames;  // empty: take them where the report is made
};

// Describes the exception being handled; call it only inside a catch block.
// A CaseFailure gives its own whole message (NUL bytes included), position
// and frames; a std::exception its what() text and `fallback_position`; anything else,
// and a std::exception whose what() is null, is a non-text payload named by its
// demangled type, also at `fallback_position`.
RaisedReport describe_current_failure(const std::optional<SourcePosition>& fallback_position);

// The demangled name of the type of the exception being handled, or
// "<unknown>" when there is none.
std::string current_exception_type_name();

}  // namespace runner
