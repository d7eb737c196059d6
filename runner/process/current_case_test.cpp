// A case's body can ask for its own name, on the case's thread only, and the
// thread has its earlier name again once the case has ended (none on a
// thread of its own; the hosting case's when it ran in place here).
#include "runner/process/current_case.hpp"

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "runner/declare.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/threads/case_thread.hpp"

namespace runner {
namespace {

using testing_support::make_case;
using testing_support::run_one;

std::mutex seen_mutex;
std::string seen_in_body;
std::string seen_on_started_thread;

void records_names() {
  std::string on_started;
  std::thread([&on_started] { on_started = std::string(current_case_name()); }).join();
  std::lock_guard lock(seen_mutex);
  seen_in_body = std::string(current_case_name());
  seen_on_started_thread = on_started;
}

// What the last body saw of the names, reset for each test, and the name
// of the case that runs the test.
class SeenNames {
 protected:
  SeenNames() {
    std::lock_guard lock(seen_mutex);
    seen_in_body = "(not run)";
    seen_on_started_thread = "(not run)";
  }
  // The thread has this name again once an inner case has ended.
  const std::string hosting_name{current_case_name()};
};

RUNNER_FIXTURE_CASE(SeenNames, current_case_the_body_sees_its_case_name_and_a_thread_it_starts_sees_none) {
  const CompletedTest completed = run_one(make_case("names::seen_inside", records_names));
  RUNNER_EXPECT_EQ(completed.outcome.kind, TestOutcome::Kind::Passed);
  std::lock_guard lock(seen_mutex);
  RUNNER_EXPECT_EQ(seen_in_body, "names::seen_inside");
  RUNNER_EXPECT_EQ(seen_on_started_thread, "");
  RUNNER_EXPECT_EQ(std::string(current_case_name()), hosting_name);
}

RUNNER_FIXTURE_CASE(SeenNames, current_case_a_case_run_in_place_names_the_runners_thread_only_while_it_runs) {
  ResultQueue queue;
  const ThreadSpawner refusing = [](std::string, std::size_t, std::function<void()>) {
    return SpawnResult{nullptr, EAGAIN};
  };
  const std::unique_ptr<CaseThread> handle =
      start_case_with(refusing, make_case("names::in_place", records_names), RunOptions{}, queue);
  RUNNER_EXPECT(handle == nullptr);
  RUNNER_EXPECT_EQ(queue.pop().outcome.kind, TestOutcome::Kind::Passed);
  std::lock_guard lock(seen_mutex);
  RUNNER_EXPECT_EQ(seen_in_body, "names::in_place");
  RUNNER_EXPECT_EQ(std::string(current_case_name()), hosting_name);
}

RUNNER_CASE(current_case_an_inner_naming_gives_the_outer_name_back) {
  const CurrentCaseName outer("outer");
  {
    const CurrentCaseName inner("inner");
    RUNNER_EXPECT_EQ(std::string(current_case_name()), "inner");
  }
  RUNNER_EXPECT_EQ(std::string(current_case_name()), "outer");
}

}  // namespace
}  // namespace runner
