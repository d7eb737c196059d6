#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/case_descriptor.hpp"

namespace runner {

// A declared row with the translation unit that declared it: the main source
// file the compiler was given (empty when the compiler does not say), which
// tells apart two declarations of one header position.
struct DeclaredRow {
  const CaseDescriptor* row = nullptr;
  std::string_view unit;
};

// Rows added while the program starts (the declared cases). Filled during
// static initialisation, on one thread; read after it.
class CaseRegistry {
 public:
  void add(const CaseDescriptor& row, std::string_view unit = {}) { rows_.push_back({&row, unit}); }
  const std::vector<DeclaredRow>& rows() const noexcept { return rows_; }

 private:
  std::vector<DeclaredRow> rows_;
};

// The registry of the declared cases: one per process, however many copies
// of the library the process holds (see case_registry.cpp), and ready before
// any static initialisation, so a case registered from any translation unit
// or shared library finds it.
CaseRegistry& declared_case_registry();

// Declared rows as a case table: `cases` ascending by name in byte order, and
// `repeated_names` empty; or, when names are declared more than once, no cases
// and `repeated_names` saying why. That message's first line names the first
// such name and where it is declared; the lines after it name the translation
// units and say how to resolve it; every further repeated name follows in the
// same form.
struct SortedTable {
  std::vector<const CaseDescriptor*> cases;
  std::string repeated_names;
};

// `rows` as a case table must be (see SortedTable).
SortedTable sorted_case_table(const std::vector<DeclaredRow>& rows);

}  // namespace runner
