#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Declaring one case for every row of a table.
//
//   #include "runner/table_case.hpp"
//
//   struct Sum { int a, b, total; };
//
//   RUNNER_TABLE_CASE(adds, Sum, {{"small", {1, 2, 3}}, {"negative", {-1, -2, -3}}}) {
//     runner::check(row.a + row.b == row.total, "wrong sum");
//   }
//
//   RUNNER_TABLE_CASE(parses, Sum, {{"later", {0, 0, 1}}}, .ignore = true, .ignore_message = "not yet") {}
//
// RUNNER_TABLE_CASE(name, Row, rows, attributes...) defines the body once and
// registers, before main runs, one case per row, named `<name>::<row name>`
// (adds::small, adds::negative): each is selected, filtered, listed, run and
// reported like any other case; the JUnit report shows a Unit case (the
// default kind) with `name` as its class and the row's name as its name. `name` is an identifier; `Row` is the type
// of a row's values (a name without commas; use an alias for a template); the
// rows are a braced list of `{"row name", values}`, where the values
// initialise a `Row`. The body receives the row's values as `const Row& row`.
// The optional attributes are those of RUNNER_CASE (runner::CaseAttributes),
// in the same order, and apply to every row. Every row's position is the
// declaration's: the line of RUNNER_TABLE_CASE and the span of `name` when it
// is written `RUNNER_TABLE_CASE(name`. Row names, like case names, are static
// text; two rows with one name are refused like two cases with one name,
// and so is a row name with a control character (a line break, a tab).

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/declare.hpp"

namespace runner {

// One row of a table case: its name, which follows the case's name and "::",
// and the values its body receives.
template <class Row>
struct TableRow {
  std::string_view name;
  Row values;
};

// A table case's rows and the attributes all its rows share, those of
// CaseAttributes in the same order. Declared static, so the rows live until exit.
template <class Row>
struct TableRows {
  std::initializer_list<TableRow<Row>> rows;
  RUNNER_CASE_ATTRIBUTES(RUNNER_CASE_ATTRIBUTE_MEMBER)

  CaseAttributes attributes() const { return CaseAttributes::of(*this); }
};

// The cases of one table, a row each, whatever the rows' type: builds their
// rows and adds them to the declared cases as add_row is called (at static
// initialisation). Lives, with the rows, until exit.
class DeclaredTableCase {
 public:
  DeclaredTableCase(const DeclaredTableCase&) = delete;
  DeclaredTableCase& operator=(const DeclaredTableCase&) = delete;
  ~DeclaredTableCase();

 protected:
  // Calls the table's body with the values of one row.
  using RowCall = void (*)(const DeclaredTableCase& table, const void* values);

  // Room for `row_count` rows of the table `name` declared at `where` by the
  // translation unit `unit`.
  DeclaredTableCase(std::string_view name, std::size_t row_count, const CaseAttributes& attributes, CallSite where,
                    std::string_view unit, RowCall call);

  // Declares the case `<name>::<row_name>`, whose body is the call with
  // `values` (which must outlive the table). At most `row_count` times.
  void add_row(std::string_view row_name, const void* values);

 private:
  struct Rows;
  std::unique_ptr<Rows> rows_;
};

// The cases of one table whose rows hold a Row each.
template <class Row>
class DeclaredTable : public DeclaredTableCase {
 public:
  DeclaredTable(std::string_view name, void (*body)(const Row&), const TableRows<Row>& rows, CallSite where,
                std::string_view unit = {})
      : DeclaredTableCase(name, rows.rows.size(), rows.attributes(), where, unit, &call_body), body_(body) {
    for (const TableRow<Row>& row : rows.rows) add_row(row.name, &row.values);
  }

 private:
  static void call_body(const DeclaredTableCase& table, const void* values) {
    static_cast<const DeclaredTable&>(table).body_(*static_cast<const Row*>(values));
  }

  void (*body_)(const Row&);
};

}  // namespace runner

// Defines a body named runner_table_case_<name> that takes `const Row& row`,
// keeps the rows in runner_table_rows_<name>, and registers a case per row;
// the braces of the body follow the macro.
#define RUNNER_TABLE_CASE(name, Row, ...)                                                                             \
  static void runner_table_case_##name(const Row& row);                                                               \
  static const ::runner::TableRows<Row> runner_table_rows_##name{.rows = __VA_ARGS__};                                \
  static const ::runner::DeclaredTable<Row> runner_declared_table_##name{                                             \
      #name, &runner_table_case_##name, runner_table_rows_##name, ::runner::CallSite::here(), RUNNER_DECLARING_UNIT}; \
  static void runner_table_case_##name([[maybe_unused]] const Row& row)

#endif  // RUNNER_LANGUAGE_SUPPORTED
