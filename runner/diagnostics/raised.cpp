/*
 * Turns the exception being handled into a RaisedReport by rethrowing it and letting the catch
 * clauses sort it by type. A CaseFailure brings its own position and frames; whatever else arrives
 * gets the caller's fallback position and empty frames.
 */
#include "runner/diagnostics/raised.hpp"

#include <cxxabi.h>

#include <exception>
#include <typeinfo>

#include "runner/case_failure.hpp"
#include "runner/diagnostics/demangle.hpp"

namespace runner {

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "<unknown>";
  return demangle(type->name());
}

namespace {

// The exception being handled carries no text: it is named by its type.
RaisedReport non_text_report(const std::optional<SourcePosition>& fallback_position) {
  std::string type = current_exception_type_name();
  std::string message = "non-text failure payload of type `" + type + "`";
  return {RaisedFailure{false, {}, std::move(type)}, fallback_position, std::move(message), {}};
}

}  // namespace

RaisedReport describe_current_failure(const std::optional<SourcePosition>& fallback_position) {
  try {
    throw;
  } catch (const CaseFailure& failure) {
    std::string message(failure.message());
    // Braced initialisers run left to right, so the message is copied into the failure before it
    // is moved into the report; swapping the two would leave the failure's text moved from.
    return {RaisedFailure{true, message, {}}, failure.position(), std::move(message), failure.frames()};
  } catch (const std::exception& exception) {
    if (exception.what() != nullptr) {
      return {RaisedFailure{true, exception.what(), {}}, fallback_position, exception.what(), {}};
    }
    return non_text_report(fallback_position);
  } catch (...) {
    return non_text_report(fallback_position);
  }
}

}  // namespace runner
