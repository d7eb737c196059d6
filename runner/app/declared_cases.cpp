#include "runner/declare.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/diagnostics/failure_record.hpp"
#include "runner/selection/case_registry.hpp"
#include "runner/entry.hpp"
#include "runner/app/declared_descriptor.hpp"
#include "runner/app/refusable_entry.hpp"

namespace runner {

namespace {

// The length of "RUNNER_CASE(": the name starts this far right of the macro.
constexpr std::uint64_t kNameOffset = sizeof("RUNNER_CASE(") - 1;

}  // namespace

DeclaredCase::DeclaredCase(Text name, void (*body)(), const CaseAttributes& attributes, CallSite where, Text unit)
    : descriptor_(new CaseDescriptor(declared_descriptor(name, attributes, where, kNameOffset))) {
  descriptor_->entry = CaseEntry::plain_case(body);
  declared_case_registry().add(*descriptor_, unit);
}

DeclaredCase::~DeclaredCase() { delete descriptor_; }

namespace {

// The declared cases as a table, or why they cannot be one; sorted once,
// after static initialisation.
const SortedTable& declared_table() {
  static const SortedTable table = sorted_case_table(declared_case_registry().rows());
  return table;
}

}  // namespace

CaseTable declared_cases() {
  const SortedTable& table = declared_table();
  if (!table.refusal.empty()) throw std::invalid_argument(table.refusal);
  return CaseTable(table.cases);
}

int run_declared_cases(int argc, char** argv) {
  const SortedTable& table = declared_table();
  if (!table.refusal.empty()) return run_static_cases_or_refuse(argc, argv, {}, table.refusal);
  return run_static_cases(argc, argv, table.cases);
}

void check(bool condition, Text message, CallSite where) {
  if (!condition) settle_failed_check(true, std::string(message), where);
}

void fail(Text message, CallSite where) { raise_failed_check(std::string(message), where); }

}  // namespace runner
