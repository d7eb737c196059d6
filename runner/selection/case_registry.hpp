#pragma once

#include <string>
#include <string_view>
#include <variant>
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

// Why declared rows cannot form a case table: names that are declared more
// than once. The message's first line names the first such name and where it
// is declared; the lines after it name the translation units and say how to
// resolve it; every further repeated name follows in the same form.
struct RepeatedNames {
  std::string message;
};

// `rows` as a case table must be: ascending by name in byte order; or, when
// two rows share a name, why they cannot be one.
std::variant<std::vector<const CaseDescriptor*>, RepeatedNames> sorted_case_table(std::vector<DeclaredRow> rows);

}  // namespace runner
