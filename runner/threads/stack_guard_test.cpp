#include "runner/threads/stack_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "runner/threads/case_thread_stack.hpp"

namespace runner {
namespace {

struct GuardRow {
  const char* label;
  std::size_t offset;  // from the lowest byte of the guard region
};

class GuardRegionDeathTest : public ::testing::TestWithParam<GuardRow> {};

// A fault at any byte of the guard region is an overflow, not only in the
// page next to the stack: a frame may reach deep into it at once.
TEST_P(GuardRegionDeathTest, FaultAnywhereInTheGuardIsReportedAsOverflow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::optional<CaseStackLayout> layout = take_case_stack(64 * 1024);
        if (!layout) std::exit(2);
        StackGuard guard("golden_guarded", *layout);
        *reinterpret_cast<volatile char*>(layout->guard_low + GetParam().offset) = 1;
        std::exit(3);
      },
      ::testing::KilledBySignal(SIGABRT), "^\nthread 'golden_guarded' has overflowed its stack\n$");
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardRegionDeathTest,
                         ::testing::Values(GuardRow{"lowest_byte", 0},
                                           GuardRow{"middle", case_stack_guard_size / 2},
                                           GuardRow{"next_to_the_stack", case_stack_guard_size - 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CaseThreadStackTest, LaysTheGuardBelowTheStackAndTheSignalStackApart) {
  std::optional<CaseStackLayout> layout = take_case_stack(100 * 1000);
  ASSERT_TRUE(layout);
  auto stack_low = reinterpret_cast<std::uintptr_t>(layout->stack_low);
  auto signal_low = reinterpret_cast<std::uintptr_t>(layout->signal_stack);
  EXPECT_EQ(layout->guard_high - layout->guard_low, case_stack_guard_size);
  EXPECT_EQ(layout->guard_high, stack_low);
  EXPECT_GE(layout->stack_size, 100u * 1000u);
  // At least one inaccessible page between the top of the stack and the
  // signal stack.
  EXPECT_GT(signal_low, stack_low + layout->stack_size);
  EXPECT_GE(layout->signal_stack_size, 64u * 1024u);
  give_back_case_stack(*layout);

  // A block given back is the next one handed out for the same size.
  std::optional<CaseStackLayout> again = take_case_stack(100 * 1000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->stack_low, layout->stack_low);
  give_back_case_stack(*again);
}

}  // namespace
}  // namespace runner
