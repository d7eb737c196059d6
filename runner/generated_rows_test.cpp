/*
 * Checks how generated rows are made, ordered and named, without declaring any generated case.
 * Rows from combine or rows_from go through row_names, which follows the path DeclaredGenerated
 * takes: the given name, else the text of the values, then one pass over the whole list that makes
 * names safe and unique. That pass needs the rows in the order they were made, since an empty or
 * repeated name is resolved by its place.
 */
#include "runner/generated_rows.hpp"

#include <array>
#include <ranges>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "runner/app/generated_row_names.hpp"
#include "runner/expression_checks.hpp"

namespace runner {
namespace {

// The names a generated case gives its rows: from the values unless given,
// then made safe and unique.
template <class Row>
std::vector<std::string> row_names(const GeneratedRows<Row>& rows) {
  std::vector<std::string> names;
  for (const NamedRow<Row>& row : rows.rows) {
    names.push_back(row.name ? *row.name : generated_support::values_text(row.values));
  }
  return unique_row_names(names);
}

template <class Row>
std::vector<Row> row_values(const GeneratedRows<Row>& rows) {
  std::vector<Row> values;
  for (const NamedRow<Row>& row : rows.rows) values.push_back(row.values);
  return values;
}

RUNNER_CASE(combine_makes_every_combination_in_nested_loop_order_named_by_its_values) {
  // Index 3 of the 6 combinations splits into digits 3 % 2 = 1 and then 1 % 3 = 1, which picks (2,
  // "c"), the fourth row.
  const auto rows = combine(std::array{1, 2, 3}, std::vector<std::string>{"a b", "c"});
  using Row = std::tuple<int, std::string>;
  RUNNER_EXPECT_EQ(row_values(rows),
                   (std::vector<Row>{{1, "a b"}, {1, "c"}, {2, "a b"}, {2, "c"}, {3, "a b"}, {3, "c"}}));
  RUNNER_EXPECT_EQ(row_names(rows),
                   (std::vector<std::string>{"1,\"a b\"", "1,\"c\"", "2,\"a b\"", "2,\"c\"", "3,\"a b\"", "3,\"c\""}));
}

RUNNER_CASE(combine_of_three_lists_varies_the_last_fastest_and_an_empty_list_makes_no_rows) {
  const auto rows = combine(std::array{'x', 'y'}, std::array{true, false}, std::array{0.5});
  RUNNER_EXPECT_EQ(row_names(rows),
                   (std::vector<std::string>{"'x',true,0.5", "'x',false,0.5", "'y',true,0.5", "'y',false,0.5"}));
  // The sizes multiply to 2 * 0 = 0, so the loop never runs and never takes a remainder by the
  // empty list's size.
  RUNNER_EXPECT(combine(std::array{1, 2}, std::vector<int>{}).rows.empty());
}

std::vector<int> made_by_a_function() { return {3, 1, 3}; }

RUNNER_CASE(rows_from_takes_any_range_in_its_order_and_numbers_repeated_names) {
  RUNNER_EXPECT_EQ(row_names(rows_from(made_by_a_function())), (std::vector<std::string>{"3", "1", "3#2"}));
  RUNNER_EXPECT_EQ(row_names(rows_from(std::views::iota(5, 8))), (std::vector<std::string>{"5", "6", "7"}));
  RUNNER_EXPECT_EQ(row_values(rows_from({"Ada", "Grace"})), (std::vector<const char*>{"Ada", "Grace"}));
}

RUNNER_CASE(rows_from_names_from_values_are_the_printers_texts_made_safe) {
  // The empty text still gets a name from its two quotes, so it does not fall back to a row
  // number.
  const std::vector<std::string> texts{"two words", "say \"hi\"", "std::vector", "tab\there", "line\nbreak", ""};
  RUNNER_EXPECT_EQ(row_names(rows_from(texts)),
                   (std::vector<std::string>{"\"two words\"", "\"say \\\"hi\\\"\"", "\"std:vector\"", "\"tab\\there\"",
                                             "\"line\\nbreak\"", "\"\""}));
}

struct Sample {
  std::string file;
  int size;
};

RUNNER_CASE(rows_from_given_names_are_made_safe_and_unique_too) {
  const std::vector<Sample> samples{{"small.txt", 1}, {"dir::x\n", 2}, {"small.txt", 3}, {"", 4}};
  const auto rows = rows_from(samples, [](const Sample& sample) { return sample.file; });
  // The two suffixes count differently: "#2" marks the second use of small.txt, though it is the
  // third row, while "#4" is the position of the row with the empty name.
  RUNNER_EXPECT_EQ(row_names(rows), (std::vector<std::string>{"small.txt", "dir:x\\n", "small.txt#2", "#4"}));
  RUNNER_EXPECT_EQ(rows.rows[2].values.size, 3);

  const std::vector<NamedRow<int>> named{{"one", 1}, {std::nullopt, 2}};
  RUNNER_EXPECT_EQ(row_names(rows_from(named)), (std::vector<std::string>{"one", "2"}));
}

RUNNER_CASE(rows_from_a_row_without_a_name_whose_value_is_shown_by_its_address_is_refused) {
  int value = 0;
  std::string refused = "no refusal";
  try {
    // Called directly because rows_from would refuse a row of int* at compile time; only this call
    // reaches the throw.
    generated_support::values_text(&value);
  } catch (const std::invalid_argument& refusal) {
    refused = refusal.what();
  }
  RUNNER_EXPECT_EQ(refused, generated_support::kAddressRefusal);
}

}  // namespace
}  // namespace runner
