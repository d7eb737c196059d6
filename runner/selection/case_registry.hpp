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
// `refusal` empty; or, when a name holds a control character (a line break
// would split a listing line) or is declared more than once, no cases and
// `refusal` saying why. It names each name with a control character, escaped,
// in declaration order, with where it is declared and how to resolve it on
// the line after; then each repeated name in name order: a line naming it and
// where it is declared, then lines naming the translation units and saying
// how to resolve it.
struct SortedTable {
  std::vector<const CaseDescriptor*> cases;
  std::string refusal;
};

// `rows` as a case table must be (see SortedTable).
SortedTable sorted_case_table(const std::vector<DeclaredRow>& rows);

}  // namespace runner
