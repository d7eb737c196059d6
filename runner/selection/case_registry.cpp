#include "runner/selection/case_registry.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "runner/support/process_symbol.hpp"

namespace runner {

namespace {

std::string declared_at(const CaseDescriptor& row) {
  return std::string(row.source_path) + ":" + std::to_string(row.start_line) + ":" + std::to_string(row.start_col);
}

}  // namespace

}  // namespace runner

// The registry of this copy of the library. A shared library of cases that
// links the static library holds a copy of its own, and so may the
// executable; each copy exports this one under the same name, and all of
// them use the first one in the process's lookup order. Constant-initialised,
// so it is ready before any case registers.
extern "C" {
__attribute__((visibility("default"))) constinit runner::CaseRegistry golden_runner_declared_cases_v1;
}

namespace runner {

CaseRegistry& declared_case_registry() {
  static CaseRegistry* const registry = [] {
    void* first = first_process_definition("golden_runner_declared_cases_v1");
    return first != nullptr ? static_cast<CaseRegistry*>(first) : &golden_runner_declared_cases_v1;
  }();
  return *registry;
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
