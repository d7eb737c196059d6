/*
 * Fills a descriptor from a declaration, registers it, and later runs the registered cases as one
 * sorted table. Constructing a DeclaredCase does the registering, so it has to happen before the
 * first call of declared_cases, which sorts the rows once and keeps the result. A failed check
 * travels separately, as a thrown CaseFailure carrying the position of the call.
 */
#include "runner/declare.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/selection/case_registry.hpp"
#include "runner/entry.hpp"
#include "runner/process/fatal_error.hpp"

namespace runner {

namespace {

// The length of "RUNNER_CASE(": the name starts this far right of the macro.
constexpr std::uint64_t kNameOffset = sizeof("RUNNER_CASE(") - 1;

SourcePosition position_of(const CallSite& where) { return SourcePosition{where.file, where.line, where.column}; }

}  // namespace

DeclaredCase::DeclaredCase(std::string_view name, void (*body)(), const CaseAttributes& attributes,
                           CallSite where) {
  descriptor_.name = name;
  descriptor_.ignore = attributes.ignore;
  descriptor_.ignore_message = attributes.ignore_message;
  descriptor_.source_path = where.file;
  descriptor_.start_line = where.line;
  // A macro at column 1 puts the name at column 13; a name of four characters then ends at 17, one
  // past its last.
  descriptor_.start_col = where.column + kNameOffset;
  descriptor_.end_line = where.line;
  descriptor_.end_col = descriptor_.start_col + name.size();
  descriptor_.expected_failure = attributes.expected_failure;
  descriptor_.case_kind = attributes.case_kind;
  descriptor_.entry = CaseEntry::plain_case(body);
  declared_case_registry().add(descriptor_);
}

CaseTable declared_cases() {
  static const std::vector<const CaseDescriptor*> table = sorted_case_table(declared_case_registry().rows());
  return CaseTable(table);
}

int run_declared_cases(int argc, char** argv) {
  CaseTable table;
  try {
    // Sorting can throw invalid_argument; caught here, it becomes an error line and a failure
    // status instead of leaving main.
    table = declared_cases();
  } catch (const std::invalid_argument& error) {
    const std::string line = std::string("error: ") + error.what() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return kFailureStatus;
  }
  return run_static_cases(argc, argv, table);
}

void check(bool condition, std::string_view message, CallSite where) {
  if (!condition) fail(message, where);
}

void fail(std::string_view message, CallSite where) {
  throw CaseFailure(std::string(message), position_of(where));
}

}  // namespace runner
