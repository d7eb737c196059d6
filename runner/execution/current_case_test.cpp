// A case's body can ask for its own name, on the case's thread only, and the
// thread has no name once the case has ended.
#include "runner/execution/current_case.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "runner/declare.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/threads/case_thread.hpp"

namespace runner {
namespace {

using testing_support::make_case;
using testing_support::run_one;

// The case body may write these strings on a thread other than the one that checks them, so both
// sides hold the mutex.
std::mutex seen_mutex;
std::string seen_in_body;
std::string seen_on_started_thread;

void records_names() {
  std::string on_started;
  // The name is thread-local, so a thread started by the body begins with an empty one. The join
  // comes before on_started is read, so that local needs no lock.
  std::thread([&on_started] { on_started = std::string(current_case_name()); }).join();
  std::lock_guard lock(seen_mutex);
  seen_in_body = std::string(current_case_name());
  seen_on_started_thread = on_started;
}

class CurrentCaseNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(seen_mutex);
    // The placeholder differs from the empty name the tests expect on the started thread, so a
    // body that never ran can't pass that check.
    seen_in_body = "(not run)";
    seen_on_started_thread = "(not run)";
  }
};

TEST_F(CurrentCaseNameTest, TheBodySeesItsCaseNameAndAThreadItStartsSeesNone) {
  const CompletedTest completed = run_one(make_case("names::seen_inside", records_names));
  EXPECT_EQ(completed.outcome.kind, TestOutcome::Kind::Passed);
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen_in_body, "names::seen_inside");
  EXPECT_EQ(seen_on_started_thread, "");
  EXPECT_EQ(current_case_name(), "");
}

TEST_F(CurrentCaseNameTest, ACaseRunInPlaceNamesTheRunnersThreadOnlyWhileItRuns) {
  ResultQueue queue;
  const ThreadSpawner refusing = [](std::string, std::size_t, std::function<void()>) {
    // EAGAIN makes start_case_with run the work on the calling thread before it returns. The
    // handle is therefore null and the result is already queued when pop is called.
    return SpawnResult{nullptr, EAGAIN};
  };
  const std::unique_ptr<CaseThread> handle =
      start_case_with(refusing, make_case("names::in_place", records_names), RunOptions{}, queue);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(queue.pop().outcome.kind, TestOutcome::Kind::Passed);
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen_in_body, "names::in_place");
  // This thread ran the body itself, so an empty name here shows that the naming was undone when
  // the case ended.
  EXPECT_EQ(current_case_name(), "");
}

TEST(CurrentCaseName, AnInnerNamingGivesTheOuterNameBack) {
  const CurrentCaseName outer("outer");
  {
    const CurrentCaseName inner("inner");
    EXPECT_EQ(current_case_name(), "inner");
  }
  EXPECT_EQ(current_case_name(), "outer");
}

}  // namespace
}  // namespace runner
