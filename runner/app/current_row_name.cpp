// The row part of the running case's name.
#include "runner/generated_rows.hpp"

namespace runner {

std::string_view current_row_name() noexcept {
  const std::string_view name = current_case_name();
  const std::size_t separator = name.find("::");
  return separator == std::string_view::npos ? std::string_view() : name.substr(separator + 2);
}

}  // namespace runner
