#include "runner/threads/stack_guard.hpp"

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"
#include "runner/threads/case_thread_stack.hpp"

namespace runner {
namespace {

// Where a write lands in the guard region.
struct GuardRow {
  std::size_t offset;  // from the lowest byte of the guard region
};

// A fault at any byte of the guard region is an overflow, not only in the
// page next to the stack: a frame may reach deep into it at once. The child
// guards a stack of its own, as a case thread does, and writes into its guard.
RUNNER_TABLE_CASE(stack_guard_fault_anywhere_in_the_guard_is_reported_as_overflow, GuardRow,
                  {{"lowest_byte", {0}},
                   {"middle", {case_stack_guard_size / 2}},
                   {"next_to_the_stack", {case_stack_guard_size - 1}}}) {
  const std::size_t offset = row.offset;
  check_killed_by(
      SIGABRT,
      [offset] {
        std::optional<CaseStackLayout> layout = take_case_stack(64 * 1024);
        if (!layout) std::exit(2);
        StackGuard guard("golden_guarded", *layout);
        *reinterpret_cast<volatile char*>(layout->guard_low + offset) = 1;
        std::exit(3);
      },
      "\nthread 'golden_guarded' has overflowed its stack\n");
}

RUNNER_CASE(case_thread_stack_lays_the_guard_below_the_stack_and_the_signal_stack_apart) {
  std::optional<CaseStackLayout> layout = take_case_stack(100 * 1000);
  RUNNER_CHECK(layout);
  auto stack_low = reinterpret_cast<std::uintptr_t>(layout->stack_low);
  auto signal_low = reinterpret_cast<std::uintptr_t>(layout->signal_stack);
  RUNNER_EXPECT_EQ(layout->guard_high - layout->guard_low, case_stack_guard_size);
  RUNNER_EXPECT_EQ(layout->guard_high, stack_low);
  RUNNER_EXPECT_GE(layout->stack_size, 100u * 1000u);
  // At least one inaccessible page between the top of the stack and the
  // signal stack.
  RUNNER_EXPECT_GT(signal_low, stack_low + layout->stack_size);
  RUNNER_EXPECT_GE(layout->signal_stack_size, 64u * 1024u);
  give_back_case_stack(*layout);

  // A block given back is the next one handed out for the same size.
  std::optional<CaseStackLayout> again = take_case_stack(100 * 1000);
  RUNNER_CHECK(again);
  RUNNER_EXPECT_EQ(again->stack_low, layout->stack_low);
  give_back_case_stack(*again);
}

}  // namespace
}  // namespace runner
