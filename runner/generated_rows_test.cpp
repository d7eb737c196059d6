#include "runner/generated_rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ranges>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "runner/app/generated_row_names.hpp"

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

TEST(Combine, MakesEveryCombinationInNestedLoopOrderNamedByItsValues) {
  const auto rows = combine(std::array{1, 2, 3}, std::vector<std::string>{"a b", "c"});
  using Row = std::tuple<int, std::string>;
  EXPECT_EQ(row_values(rows), (std::vector<Row>{{1, "a b"}, {1, "c"}, {2, "a b"}, {2, "c"}, {3, "a b"}, {3, "c"}}));
  EXPECT_EQ(row_names(rows), (std::vector<std::string>{"1,\"a b\"", "1,\"c\"", "2,\"a b\"", "2,\"c\"", "3,\"a b\"",
                                                       "3,\"c\""}));
}

TEST(Combine, ThreeListsVaryTheLastFastestAndAnEmptyListMakesNoRows) {
  const auto rows = combine(std::array{'x', 'y'}, std::array{true, false}, std::array{0.5});
  EXPECT_EQ(row_names(rows), (std::vector<std::string>{"'x',true,0.5", "'x',false,0.5", "'y',true,0.5",
                                                       "'y',false,0.5"}));
  EXPECT_TRUE(combine(std::array{1, 2}, std::vector<int>{}).rows.empty());
}

std::vector<int> made_by_a_function() { return {3, 1, 3}; }

TEST(RowsFrom, TakesAnyRangeInItsOrderAndNumbersRepeatedNames) {
  EXPECT_EQ(row_names(rows_from(made_by_a_function())), (std::vector<std::string>{"3", "1", "3#2"}));
  EXPECT_EQ(row_names(rows_from(std::views::iota(5, 8))), (std::vector<std::string>{"5", "6", "7"}));
  EXPECT_EQ(row_values(rows_from({"Ada", "Grace"})), (std::vector<const char*>{"Ada", "Grace"}));
}

TEST(RowsFrom, NamesFromValuesAreThePrintersTextsMadeSafe) {
  const std::vector<std::string> texts{"two words", "say \"hi\"", "std::vector", "tab\there", "line\nbreak", ""};
  EXPECT_EQ(row_names(rows_from(texts)),
            (std::vector<std::string>{"\"two words\"", "\"say \\\"hi\\\"\"", "\"std:vector\"", "\"tab\\there\"",
                                      "\"line\\nbreak\"", "\"\""}));
}

struct Sample {
  std::string file;
  int size;
};

TEST(RowsFrom, GivenNamesAreMadeSafeAndUniqueToo) {
  const std::vector<Sample> samples{{"small.txt", 1}, {"dir::x\n", 2}, {"small.txt", 3}, {"", 4}};
  const auto rows = rows_from(samples, [](const Sample& sample) { return sample.file; });
  EXPECT_EQ(row_names(rows), (std::vector<std::string>{"small.txt", "dir:x\\n", "small.txt#2", "#4"}));
  EXPECT_EQ(rows.rows[2].values.size, 3);

  const std::vector<NamedRow<int>> named{{"one", 1}, {std::nullopt, 2}};
  EXPECT_EQ(row_names(rows_from(named)), (std::vector<std::string>{"one", "2"}));
}

TEST(RowsFrom, ARowWithoutANameWhoseValueIsShownByItsAddressIsRefused) {
  int value = 0;
  try {
    generated_support::values_text(&value);
    FAIL() << "no refusal";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_EQ(std::string(refusal.what()), generated_support::kAddressRefusal);
  }
}

}  // namespace
}  // namespace runner
