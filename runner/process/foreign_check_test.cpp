#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/process/foreign_check.hpp"

namespace runner {
namespace {

TEST(ForeignCheckMessage, NamesTheCaseWhoseNameTheThreadInheritedWhenItCan) {
  const std::string head = "a check failed outside its case's thread: the sum is wrong";
  const std::string advice =
      "\nnote: a check must run on its case's own thread: join the thread there and check what it hands back";
  struct Case {
    const char* label;
    const char* thread_name;
    std::vector<std::string> running;
    std::string note;
  };
  const std::vector<Case> cases{
      // The system keeps 15 bytes of a thread's name.
      {"one case's cut name", "checks_on_a_wor", {"behaves", "checks_on_a_worker_thread"},
       "\nnote: the thread was started by the case 'checks_on_a_worker_thread'"},
      {"a short name kept whole", "sums", {"sums", "sums_more"}, "\nnote: the thread was started by the case 'sums'"},
      {"rows of one table share the cut name", "parses_numbers:",
       {"parses_numbers::one", "other", "parses_numbers::two"},
       "\nnote: the thread was started by one of the cases 'parses_numbers::one', 'parses_numbers::two'"},
      {"a thread that names itself", "worker", {"first", "second"}, "\nnote: the cases running were 'first', 'second'"},
      {"no case running", "worker", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(foreign_check_message("the sum is wrong", c.thread_name, c.running), head + c.note + advice);
  }
}

}  // namespace
}  // namespace runner
