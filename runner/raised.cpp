/*
 * Turns the exception being handled into a RaisedReport by rethrowing it and sorting it by type.
 */
#include "runner/raised.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace runner {

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "<unknown>";
  int status = 0;
  // Given no buffer, the call allocates the text with malloc, hence the free after the copy.
  char* plain = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  if (status != 0 || plain == nullptr) return type->name();
  std::string name(plain);
  std::free(plain);
  return name;
}

RaisedReport describe_current_failure(const std::optional<SourcePosition>& fallback_position) {
  try {
    // Needs an exception being handled: without one, a bare throw ends in std::terminate.
    throw;
  } catch (const CaseFailure& failure) {
    return {RaisedFailure{true, failure.what(), {}}, failure.position(), failure.what(), failure.frames()};
  } catch (const std::exception& exception) {
    return {RaisedFailure{true, exception.what(), {}}, fallback_position, exception.what(), {}};
  } catch (...) {
    // For `throw 5` the message ends in "of type `int`".
    std::string type = current_exception_type_name();
    std::string message = "non-text failure payload of type `" + type + "`";
    return {RaisedFailure{false, {}, std::move(type)}, fallback_position, std::move(message), {}};
  }
}

}  // namespace runner
