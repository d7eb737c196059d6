#pragma once

#include <vector>

#include "runner/case_descriptor.hpp"

namespace runner {

// Rows added while the program starts (the declared cases). Filled during
// static initialisation, on one thread; read after it.
class CaseRegistry {
 public:
  void add(const CaseDescriptor& row) { rows_.push_back(&row); }
  const std::vector<const CaseDescriptor*>& rows() const noexcept { return rows_; }

 private:
  std::vector<const CaseDescriptor*> rows_;
};

// The registry of the declared cases: one per process, however many copies
// of the library the process holds (see case_registry.cpp), and ready before
// any static initialisation, so a case registered from any translation unit
// or shared library finds it.
CaseRegistry& declared_case_registry();

// `rows` as a case table must be: ascending by name in byte order. Throws
// std::invalid_argument naming both declarations when two rows share a name.
std::vector<const CaseDescriptor*> sorted_case_table(std::vector<const CaseDescriptor*> rows);

}  // namespace runner
