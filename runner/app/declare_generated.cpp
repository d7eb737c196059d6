#include <cstdint>
#include <memory>
#include <string>

#include "runner/app/declared_descriptor.hpp"
#include "runner/app/generated_row_names.hpp"
#include "runner/generated_rows.hpp"
#include "runner/selection/case_registry.hpp"

namespace runner {

namespace {

// The length of "RUNNER_GENERATED_CASE(": the name starts this far right of the macro.
constexpr std::uint64_t kGeneratedNameOffset = sizeof("RUNNER_GENERATED_CASE(") - 1;

}  // namespace

struct DeclaredGeneratedCase::Cases {
  // One row's case: its full name, and what its entry calls.
  struct RowCase {
    std::string name;
    CaseDescriptor descriptor;
    const DeclaredGeneratedCase* generated = nullptr;
    std::size_t index = 0;
  };

  // The entry of every row's case: the body with the row's values.
  static void run(const void* context) {
    const auto& row = *static_cast<const RowCase*>(context);
    row.generated->cases_->call(*row.generated, row.index);
  }

  // The entry of the case declared when there are no rows: fails with why.
  static void fail_generation(const void* context) {
    const auto& cases = *static_cast<const Cases*>(context);
    fail(cases.failure, cases.where);
  }

  // Declares, in place of the rows, the case `name` that fails with `reason`.
  // It stands alone: no attribute of the rows (ignored, expected to fail) may hide it.
  void declare_failure(std::string reason) {
    failure = std::move(reason);
    failed = declared_descriptor(name, CaseAttributes{}, where, kGeneratedNameOffset);
    failed.entry = CaseEntry::plain_case_with(&Cases::fail_generation, this);
    declared_case_registry().add(failed, unit);
  }

  std::string_view name;
  CaseDescriptor model;
  CallSite where;
  std::string_view unit;
  RowCall call = nullptr;
  // Allocated once, so that the rows the registry points at never move.
  std::unique_ptr<RowCase[]> rows;
  // The case that stands for the rows when none could be made, and why.
  CaseDescriptor failed;
  std::string failure;
};

DeclaredGeneratedCase::DeclaredGeneratedCase(std::string_view name, const CaseAttributes& attributes, CallSite where,
                                             std::string_view unit, RowCall call)
    : cases_(std::make_unique<Cases>()) {
  cases_->name = name;
  cases_->where = where;
  cases_->unit = unit;
  cases_->call = call;
  cases_->model = declared_descriptor(name, attributes, where, kGeneratedNameOffset);
}

DeclaredGeneratedCase::~DeclaredGeneratedCase() = default;

void DeclaredGeneratedCase::declare_rows(std::vector<std::string> row_names) {
  Cases& cases = *cases_;
  if (row_names.empty()) {
    cases.declare_failure(std::string(cases.name) + " generated no rows: a generated case runs its body once per row");
    return;
  }
  const std::vector<std::string> unique = unique_row_names(row_names);
  cases.rows = std::make_unique<Cases::RowCase[]>(unique.size());
  for (std::size_t index = 0; index < unique.size(); ++index) {
    Cases::RowCase& row = cases.rows[index];
    row.name = std::string(cases.name) + "::" + unique[index];
    row.generated = this;
    row.index = index;
    row.descriptor = cases.model;
    row.descriptor.name = row.name;
    row.descriptor.entry = CaseEntry::plain_case_with(&Cases::run, &row);
    declared_case_registry().add(row.descriptor, cases.unit);
  }
}

void DeclaredGeneratedCase::declare_thrown() {
  cases_->declare_failure("the rows of " + std::string(cases_->name) + " could not be generated: making them " +
                          check_support::other_exception_outcome());
}

}  // namespace runner
