#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Declaring one case for every row that code makes: the combinations of
// several lists of values, or the elements of any range.
//
//   #include "runner/generated_rows.hpp"
//
//   RUNNER_GENERATED_CASE(adds, runner::combine(std::array{1, 2, 3}, std::array{10, 20})) {
//     const auto& [a, b] = row;  // adds::1,10  adds::1,20  adds::2,10 ...
//     runner::check_eq(a + b - b, a);
//   }
//
//   RUNNER_GENERATED_CASE(parses, runner::rows_from(load_samples(), [](const Sample& s) { return s.file; }),
//                         .ignore = true, .ignore_message = "not yet") {
//     runner::check_eq(parse(row.text), row.value, runner::current_row_name());
//   }
//
// RUNNER_GENERATED_CASE(name, rows, attributes...) defines the body once and
// registers, before main runs, one case per row, named `<name>::<row name>`,
// like RUNNER_TABLE_CASE: the rows are listed, filtered, run and reported as
// cases of their own. `rows` is one expression (put it in parentheses when it
// has a comma outside of any parentheses, as `std::vector<int>{1, 2}` has):
// runner::combine(lists...), runner::rows_from(range[, name]), or any range
// (a std::vector, a view, a call of a function that returns one). It is
// evaluated once, at static initialisation, and the rows are copied and kept
// until exit. The body receives a row's values as `const Row& row`, where
// Row is the range's element type (a std::tuple for combine). The attributes
// are those of RUNNER_CASE (runner::CaseAttributes), in the same order, and
// apply to every row. Every row's position is the declaration's.
//
// A row is named from its values unless it is given a name (a name function
// of rows_from, or a range of runner::NamedRow): the values as a failing
// check shows them (runner::show_value), a tuple's or a pair's elements
// joined by "," (`1,10`, `"Ada",3`). Every row name, given or made, is made
// safe to be a case's name: control characters and bytes that are not UTF-8
// are written as escapes (\n, \t, \x1b, \u{85}), each run of colons becomes
// one colon (so "::" never splits a row name, in JUnit reports or in a golden
// store), an empty name becomes the row's number (#1), and a name of more than
// 100 bytes is cut there and ends with "…". A name that an earlier row of the
// same case already took is followed by "#2" (or "#3", ...): rows are named in
// the order the generator makes them, so the names are the same from run to
// run as long as it makes the same rows. A value shown by its address (a
// pointer) would name its row differently in each run: combine and rows_from
// refuse unnamed rows of pointers at compile time, and a NamedRow of one
// without a name fails the making of the rows.
//
// When making the rows throws, or makes none, the case `<name>` is declared
// instead of the rows, and fails when run with a message that says so (and
// what was thrown); the other cases of the program are not affected.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runner/checks.hpp"
#include "runner/declare.hpp"

namespace runner {

// The row part of the running case's name: the text after its first "::"
// (`1,10` for adds::1,10); empty when the name has none or no case runs on
// the calling thread. The text lives as long as the case table.
std::string_view current_row_name() noexcept;

// One generated row: its values, and its name when it is given one (nullopt:
// named from its values).
template <class Row>
struct NamedRow {
  std::optional<std::string> name;
  Row values;
};

// The rows of a generated case, in the order they were made.
template <class Row>
struct GeneratedRows {
  using row_type = Row;
  std::vector<NamedRow<Row>> rows;
};

namespace generated_support {

// The library's side of generated rows; not for direct use.

template <class Range>
using element_t = std::remove_cvref_t<decltype(*std::begin(std::declval<Range&>()))>;

template <class T>
inline constexpr bool is_named_row_v = false;
template <class Row>
inline constexpr bool is_named_row_v<NamedRow<Row>> = true;

template <class T>
inline constexpr bool is_generated_rows_v = false;
template <class Row>
inline constexpr bool is_generated_rows_v<GeneratedRows<Row>> = true;

template <class T>
concept range = requires(T& value) {
  std::begin(value) != std::end(value);
  *std::begin(value);
};

// The values a row of a range holds: a NamedRow's values, or the element.
template <class Element>
struct row_of {
  using type = Element;
};
template <class Row>
struct row_of<NamedRow<Row>> {
  using type = Row;
};

// Whether show_value would show a T by its address, which changes from run
// to run: a pointer that is not a text and has no Printer of its own.
template <class T>
inline constexpr bool shown_by_address_v =
    std::is_pointer_v<T> && !check_support::char_pointer<T> && !check_support::customised<T>;
template <class... T>
inline constexpr bool shown_by_address_v<std::tuple<T...>> = (shown_by_address_v<T> || ...);
template <class A, class B>
inline constexpr bool shown_by_address_v<std::pair<A, B>> = shown_by_address_v<A> || shown_by_address_v<B>;

// Refuses, at compile time, rows that would be named from their addresses.
template <class Row>
constexpr void refuse_addresses() {
  static_assert(!shown_by_address_v<Row>,
                "a pointer is shown by its address, which would name the row differently in each run: give the "
                "rows names (rows_from(range, name) or NamedRow)");
}

// Why a row whose values show as an address gets no name from them.
inline constexpr const char* kAddressRefusal =
    "a pointer is shown by its address, which would name the row differently in each run: give the rows names "
    "(rows_from(range, name) or NamedRow)";

// The text a row is named from: its values as show_value shows them, a
// tuple's or pair's elements joined by ",". Not yet safe as a case name.
template <class Row>
std::string values_text(const Row& row) {
  if constexpr (shown_by_address_v<Row>) {
    // Only a NamedRow without a name gets here: rows_from and combine refuse
    // such rows at compile time.
    throw std::invalid_argument(kAddressRefusal);
  } else if constexpr (check_support::is_instance_v<Row, std::tuple> || check_support::is_instance_v<Row, std::pair>) {
    if constexpr (check_support::customised<Row>) {
      return show_value(row);
    } else {
      std::string text;
      std::apply(
          [&text](const auto&... values) {
            std::size_t index = 0;
            ((text += (index++ == 0 ? "" : ","), text += show_value(values)), ...);
          },
          row);
      return text;
    }
  } else {
    return show_value(row);
  }
}

}  // namespace generated_support

// The elements of `range` as rows, in its order: a NamedRow as it is, any
// other element named from its values.
template <generated_support::range Range>
auto rows_from(Range&& range) {
  using Element = generated_support::element_t<Range>;
  using Row = typename generated_support::row_of<Element>::type;
  if constexpr (!generated_support::is_named_row_v<Element>) generated_support::refuse_addresses<Row>();
  GeneratedRows<Row> rows;
  for (auto&& element : range) {
    if constexpr (generated_support::is_named_row_v<Element>) {
      rows.rows.push_back(element);
    } else {
      rows.rows.push_back({std::nullopt, Row(element)});
    }
  }
  return rows;
}

// The elements of a braced list as rows: rows_from({"Ada", "Grace"}).
template <class T>
GeneratedRows<T> rows_from(std::initializer_list<T> values) {
  generated_support::refuse_addresses<T>();
  GeneratedRows<T> rows;
  for (const T& value : values) rows.rows.push_back({std::nullopt, value});
  return rows;
}

// The elements of `range` as rows, each named by `name(element)` (a text).
template <generated_support::range Range, class Name>
auto rows_from(Range&& range, Name name) {
  using Row = generated_support::element_t<Range>;
  GeneratedRows<Row> rows;
  for (auto&& element : range) {
    Row values(element);
    std::string row_name(name(std::as_const(values)));
    rows.rows.push_back({std::move(row_name), std::move(values)});
  }
  return rows;
}

// Every combination of one element of each list, as a tuple (first list's
// element first), in the order of nested loops over the lists, the last list
// innermost: combine(std::array{1, 2}, std::array{10, 20}) makes (1, 10),
// (1, 20), (2, 10), (2, 20). No rows when a list is empty.
template <generated_support::range... Lists>
auto combine(const Lists&... lists) {
  using Row = std::tuple<generated_support::element_t<const Lists>...>;
  generated_support::refuse_addresses<Row>();
  GeneratedRows<Row> rows;
  const auto values =
      std::make_tuple(std::vector<generated_support::element_t<const Lists>>(std::begin(lists), std::end(lists))...);
  const std::array<std::size_t, sizeof...(Lists)> sizes =
      std::apply([](const auto&... list) { return std::array<std::size_t, sizeof...(Lists)>{list.size()...}; }, values);
  std::size_t count = 1;
  for (std::size_t size : sizes) count *= size;
  for (std::size_t index = 0; index < count; ++index) {
    // The index as digits, one per list, the last list's varying fastest.
    std::array<std::size_t, sizeof...(Lists)> digits{};
    std::size_t rest = index;
    for (std::size_t list = sizes.size(); list-- > 0;) {
      digits[list] = rest % sizes[list];
      rest /= sizes[list];
    }
    rows.rows.push_back({std::nullopt, [&]<std::size_t... I>(std::index_sequence<I...>) {
                           return Row(std::get<I>(values)[digits[I]]...);
  }
  (std::index_sequence_for<Lists...>{})
});
}  // namespace runner
return rows;
}

namespace generated_support {

// What a generated case's rows expression makes, as GeneratedRows.
template <class Source>
auto as_rows(Source&& source) {
  if constexpr (is_generated_rows_v<std::remove_cvref_t<Source>>) {
    return std::forward<Source>(source);
  } else {
    static_assert(range<Source>,
                  "the rows of RUNNER_GENERATED_CASE are a range, or made by runner::rows_from or runner::combine");
    return rows_from(std::forward<Source>(source));
  }
}

template <class Source>
using rows_t = std::remove_cvref_t<decltype(as_rows(std::declval<Source>()))>;

}  // namespace generated_support

// The type of the values of the rows that the expression of type `Source` makes.
template <class Source>
using generated_row_t = typename generated_support::rows_t<Source>::row_type;

// The cases of one generated case, a row each, whatever the rows' type:
// names its rows safely and uniquely and adds them to the declared cases,
// or declares the one failing case that says why there are none. Lives, with
// the rows, until exit.
class DeclaredGeneratedCase {
 public:
  DeclaredGeneratedCase(const DeclaredGeneratedCase&) = delete;
  DeclaredGeneratedCase& operator=(const DeclaredGeneratedCase&) = delete;
  ~DeclaredGeneratedCase();

 protected:
  // Calls the case's body with the values of the row at `index`.
  using RowCall = void (*)(const DeclaredGeneratedCase& generated, std::size_t index);

  // The generated case `name` declared at `where` by the translation unit `unit`.
  DeclaredGeneratedCase(std::string_view name, const CaseAttributes& attributes, CallSite where, std::string_view unit,
                        RowCall call);

  // Declares a case per row name, in order (row index = position), each
  // name made safe and unique; no names declares the failing case instead.
  void declare_rows(std::vector<std::string> row_names);
  // Inside a catch block: declares the failing case, which names what was thrown.
  void declare_thrown();

 private:
  struct Cases;
  std::unique_ptr<Cases> cases_;
};

// The cases of one generated case whose rows come from `make()`.
template <class Source>
class DeclaredGenerated : public DeclaredGeneratedCase {
 public:
  using Row = generated_row_t<Source>;

  DeclaredGenerated(std::string_view name, Source (*make)(), void (*body)(const Row&), const CaseAttributes& attributes,
                    CallSite where, std::string_view unit = {})
      : DeclaredGeneratedCase(name, attributes, where, unit, &call_body), body_(body) {
    std::vector<std::string> names;
    // Making the rows runs before main: what it throws becomes a failing
    // case, never an end of the process before anything is reported.
    try {
      rows_ = generated_support::as_rows(make());
      names.reserve(rows_.rows.size());
      for (const NamedRow<Row>& row : rows_.rows) {
        names.push_back(row.name ? *row.name : generated_support::values_text(row.values));
      }
    } catch (...) {
      declare_thrown();
      return;
    }
    declare_rows(std::move(names));
  }

 private:
  static void call_body(const DeclaredGeneratedCase& generated, std::size_t index) {
    const auto& self = static_cast<const DeclaredGenerated&>(generated);
    self.body_(self.rows_.rows[index].values);
  }

  void (*body_)(const Row&);
  GeneratedRows<Row> rows_;
};

}  // namespace runner

// Defines runner_generated_rows_<name>(), which makes the rows, a body named
// runner_generated_case_<name> that takes `const Row& row`, and registers a
// case per row; the braces of the body follow the macro.
#define RUNNER_GENERATED_CASE(name, rows, ...)                                                                         \
  static auto runner_generated_rows_##name() { return rows; }                                                          \
  static void runner_generated_case_##name(                                                                            \
      const ::runner::generated_row_t<decltype(runner_generated_rows_##name())>& row);                                 \
  static const ::runner::DeclaredGenerated<decltype(runner_generated_rows_##name())> runner_declared_generated_##name{ \
      #name,                                                                                                           \
      &runner_generated_rows_##name,                                                                                   \
      &runner_generated_case_##name,                                                                                   \
      ::runner::CaseAttributes{__VA_ARGS__},                                                                           \
      ::runner::CallSite::here(),                                                                                      \
      RUNNER_DECLARING_UNIT};                                                                                          \
  static void runner_generated_case_##name(                                                                            \
      [[maybe_unused]] const ::runner::generated_row_t<decltype(runner_generated_rows_##name())>& row)

#endif  // RUNNER_LANGUAGE_SUPPORTED
