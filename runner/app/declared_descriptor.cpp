/*
 * Builds the descriptor of a declared case, copying the attributes and computing a one-line span
 * from the call site.
 */
#include "runner/app/declared_descriptor.hpp"

namespace runner {

CaseDescriptor declared_descriptor(std::string_view name, const CaseAttributes& attributes, CallSite where,
                                   std::uint64_t macro_length) {
  CaseDescriptor descriptor;
  descriptor.name = name;
// Expands once per attribute row, so the copy follows RUNNER_CASE_ATTRIBUTES.
#define RUNNER_ROW_TAKES_ATTRIBUTE(type, name, default_value) descriptor.name = attributes.name;
  RUNNER_CASE_ATTRIBUTES(RUNNER_ROW_TAKES_ATTRIBUTE)
#undef RUNNER_ROW_TAKES_ATTRIBUTE
  descriptor.source_path = where.file;
  descriptor.start_line = where.line;
  // Column 1 and a 12-column macro put a three-byte name at 13 to 16, end exclusive.
  descriptor.start_col = where.column + macro_length;
  descriptor.end_line = where.line;
  descriptor.end_col = descriptor.start_col + name.size();
  return descriptor;
}

}  // namespace runner
