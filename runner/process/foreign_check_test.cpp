/*
 * Checks the wording of the message for a check that failed on a foreign thread, as a table of
 * thread names and running cases. It calls only the function that builds the text, so no thread is
 * started and no process ends.
 */
#include "runner/process/foreign_check.hpp"

#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// The note is the exact text expected between the failed check's message and the closing advice,
// empty where no case can be named.
struct ForeignThread {
  const char* thread_name;
  std::vector<std::string> running;
  std::string note;
};

// The match is equality after the cut, not a shared prefix: 'sums_more' fits in 15 bytes whole and
// so differs from 'sums', while both 'parses_numbers::' cases are cut to 'parses_numbers:'.
RUNNER_TABLE_CASE(foreign_check_message_names_the_case_whose_name_the_thread_inherited_when_it_can, ForeignThread,
                  {
                      // The system keeps 15 bytes of a thread's name.
                      {"one_cases_cut_name",
                       {"checks_on_a_wor",
                        {"behaves", "checks_on_a_worker_thread"},
                        "\nnote: the thread was started by the case 'checks_on_a_worker_thread'"}},
                      {"a_short_name_kept_whole",
                       {"sums", {"sums", "sums_more"}, "\nnote: the thread was started by the case 'sums'"}},
                      {"rows_of_one_table_share_the_cut_name",
                       {"parses_numbers:",
                        {"parses_numbers::one", "other", "parses_numbers::two"},
                        "\nnote: the thread was started by one of the cases 'parses_numbers::one', "
                        "'parses_numbers::two'"}},
                      {"a_thread_that_names_itself",
                       {"worker", {"first", "second"}, "\nnote: the cases running were 'first', 'second'"}},
                      {"no_case_running", {"worker", {}, ""}},
                  }) {
  const std::string head = "a check failed outside its case's thread: the sum is wrong";
  const std::string advice =
      "\nnote: a check must run on its case's own thread: join the thread there and check what it hands back";
  // Comparing the whole text also catches a note that is added twice or out of place.
  RUNNER_EXPECT_EQ(foreign_check_message("the sum is wrong", row.thread_name, row.running), head + row.note + advice);
}

}  // namespace
}  // namespace runner
