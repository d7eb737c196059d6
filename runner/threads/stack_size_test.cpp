/*
 * Checks stack_size_setting against a table of MIN_STACK texts, each put into a MapEnvironment
 * made for its row, so neither the process's own environment nor the value case_stack_size
 * remembers plays a part.
 */
#include "runner/threads/stack_size.hpp"

#include <optional>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// The value of MIN_STACK (none: unset) and the stack size it gives.
struct StackRow {
  std::optional<std::string> value;
  std::size_t size;
};

// Zero counts as a well-formed number, so "0" gives 0 and not the default.
RUNNER_TABLE_CASE(stack_size_reads_the_shared_number_rule_else_two_mebibytes, StackRow,
                  {{"absent", {std::nullopt, 2097152}},
                   {"decimal", {"8388608", 8388608}},
                   {"leading_zeros", {"0065536", 65536}},
                   {"zero_is_a_number", {"0", 0}},
                   {"empty", {"", 2097152}},
                   {"letters", {"4M", 2097152}},
                   {"plus_sign", {"+8388608", 8388608}},
                   {"lone_plus", {"+", 2097152}},
                   {"two_signs", {"++65536", 2097152}},
                   {"negative", {"-1", 2097152}},
                   {"spaces", {" 65536", 2097152}},
                   {"hex", {"0x10000", 2097152}},
                   {"too_large", {"99999999999999999999999", 2097152}}}) {
  MapEnvironment environment;
  // A row without a value leaves MIN_STACK unset, which keeps "absent" apart from "empty", where
  // it is set to no text.
  if (row.value) environment.set("MIN_STACK", *row.value);
  RUNNER_EXPECT_EQ(stack_size_setting(environment), row.size);
}

}  // namespace
}  // namespace runner
