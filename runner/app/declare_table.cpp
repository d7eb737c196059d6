#include <cstdint>
#include <memory>
#include <string>

#include "runner/app/declared_descriptor.hpp"
#include "runner/selection/case_registry.hpp"
#include "runner/table_case.hpp"

namespace runner {

namespace {

// The length of "RUNNER_TABLE_CASE(": the name starts this far right of the macro.
constexpr std::uint64_t kTableNameOffset = sizeof("RUNNER_TABLE_CASE(") - 1;

}  // namespace

struct DeclaredTableCase::Rows {
  // One row's case: its full name, its row, and what its entry calls.
  struct RowCase {
    std::string name;
    CaseDescriptor descriptor;
    const DeclaredTableCase* table = nullptr;
    RowCall call = nullptr;
    const void* values = nullptr;
  };

  // The entry of every row's case: the table's body with the row's values.
  static void run(const void* context) {
    const auto& row = *static_cast<const RowCase*>(context);
    row.call(*row.table, row.values);
  }

  std::string_view name;
  CaseDescriptor model;
  std::string_view unit;
  RowCall call = nullptr;
  // Allocated once, so that the rows the registry points at never move.
  std::unique_ptr<RowCase[]> cases;
  std::size_t capacity = 0;
  std::size_t count = 0;
};

DeclaredTableCase::DeclaredTableCase(std::string_view name, std::size_t row_count, const CaseAttributes& attributes,
                                     CallSite where, std::string_view unit, RowCall call)
    : rows_(std::make_unique<Rows>()) {
  rows_->name = name;
  rows_->unit = unit;
  rows_->call = call;
  rows_->cases = std::make_unique<Rows::RowCase[]>(row_count);
  rows_->capacity = row_count;
  rows_->model = declared_descriptor(name, attributes, where, kTableNameOffset);
}

DeclaredTableCase::~DeclaredTableCase() = default;

void DeclaredTableCase::add_row(std::string_view row_name, const void* values) {
  if (rows_->count == rows_->capacity) return;
  Rows::RowCase& row = rows_->cases[rows_->count++];
  row.name = std::string(rows_->name) + "::" + std::string(row_name);
  row.table = this;
  row.call = rows_->call;
  row.values = values;
  row.descriptor = rows_->model;
  row.descriptor.name = row.name;
  row.descriptor.entry = CaseEntry::plain_case_with(&Rows::run, &row);
  declared_case_registry().add(row.descriptor, rows_->unit);
}

}  // namespace runner
