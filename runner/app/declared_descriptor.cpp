#include "runner/app/declared_descriptor.hpp"

namespace runner {

CaseDescriptor declared_descriptor(std::string_view name, const CaseAttributes& attributes, CallSite where,
                                   std::uint64_t macro_length) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.ignore = attributes.ignore;
  descriptor.ignore_message = attributes.ignore_message.has_value()
                                  ? std::optional<std::string_view>(*attributes.ignore_message)
                                  : std::nullopt;
  descriptor.source_path = where.file;
  descriptor.start_line = where.line;
  descriptor.start_col = where.column + macro_length;
  descriptor.end_line = where.line;
  descriptor.end_col = descriptor.start_col + name.size();
  descriptor.expected_failure = attributes.expected_failure;
  descriptor.case_kind = attributes.case_kind;
  return descriptor;
}

}  // namespace runner
