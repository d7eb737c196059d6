#include "runner/selection/case_registry.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace runner {

namespace {

std::string declared_at(const CaseDescriptor& row) {
  return std::string(row.source_path) + ":" + std::to_string(row.start_line) + ":" + std::to_string(row.start_col);
}

}  // namespace

CaseRegistry& declared_case_registry() {
  static CaseRegistry registry;
  return registry;
}

std::vector<const CaseDescriptor*> sorted_case_table(std::vector<const CaseDescriptor*> rows) {
  // string_view compares as unsigned bytes, the order a table keeps; the
  // stable sort keeps equal names in declaration order for the message.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CaseDescriptor* a, const CaseDescriptor* b) { return a->name < b->name; });
  const auto twin = std::adjacent_find(rows.begin(), rows.end(),
                                       [](const CaseDescriptor* a, const CaseDescriptor* b) { return a->name == b->name; });
  if (twin != rows.end()) {
    throw std::invalid_argument("the case name '" + std::string((*twin)->name) + "' is declared twice, at " +
                                declared_at(**twin) + " and at " + declared_at(**(twin + 1)));
  }
  return rows;
}

}  // namespace runner
