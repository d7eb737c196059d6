/*
 * Keeps a thread-local chain of scopes: the constructor makes its scope the thread's current
 * record and remembers the one before, and the destructor puts that one back. record_soft_failure
 * appends to the current scope, and settle joins what was gathered with the raised failure.
 */
#include "runner/diagnostics/soft_failures.hpp"
#include "runner/support/concat.hpp"

#include <utility>

namespace runner {

namespace {

thread_local SoftFailureScope* current_record = nullptr;

// The line that heads each message after the first: "at <file>:<line>:<col>:".
std::string position_line(const SourcePosition& position) {
  return concat({"at ", position.file, ":", std::to_string(position.line), ":", std::to_string(position.column), ":"});
}

}  // namespace

SoftFailureScope::SoftFailureScope() : outer_(current_record) { current_record = this; }

SoftFailureScope::~SoftFailureScope() {
  if (current_record == this) current_record = outer_;
}

std::optional<RaisedReport> SoftFailureScope::settle(std::optional<RaisedReport> raised) {
  // Taken out and cleared first, so a second settle finds nothing recorded and returns its
  // argument unchanged.
  std::vector<CaseFailure> failures = std::move(failures_);
  failures_.clear();
  if (failures.empty()) return raised;
  std::string message(failures.front().message());
  for (std::size_t i = 1; i < failures.size(); ++i) {
    // With "a" at t.cpp:1:2 and "b" at t.cpp:3:4 the text is "a", "at t.cpp:3:4:" and "b" on three
    // lines; the first position goes into the report itself.
    append(message, {"\n", position_line(failures[i].position()), "\n", failures[i].message()});
  }
  if (raised) {
    message += "\n";
    if (raised->position) append(message, {position_line(*raised->position), "\n"});
    message += raised->message;
  }
  // Built whole, so the frames are copied into place rather than assigned.
  return RaisedReport{RaisedFailure{true, message, {}}, failures.front().position(), std::move(message),
                      failures.front().frames()};
}

bool record_soft_failure(std::string message, SourcePosition position) {
  if (current_record == nullptr) return false;
  current_record->failures_.emplace_back(std::move(message), position);
  return true;
}

}  // namespace runner
