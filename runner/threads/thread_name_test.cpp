#include "runner/threads/thread_name.hpp"

#include <pthread.h>

#include <string>
#include <string_view>
#include <thread>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::string_literals;

// A thread's full name and the prefix the operating system can hold.
struct OsNameRow {
  std::string name;
  std::string os_name;
};

RUNNER_TABLE_CASE(thread_name_os_name_keeps_the_longest_prefix_that_fits, OsNameRow,
                  {{"short", {"golden_setup", "golden_setup"}},
                   {"exactly_15", {"abcdefghijklmno", "abcdefghijklmno"}},
                   {"long", {"golden_cleanup_session_empty", "golden_cleanup_"}},
                   {"never_splits_a_character", {"abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"}},
                   {"four_byte_character_across_the_limit", {"abcdefghijkl\xF0\x9F\x90\xA6", "abcdefghijkl"}},
                   {"stops_at_nul", {"ab\0cd"s, "ab"}}}) {
  RUNNER_EXPECT_EQ(os_thread_name(row.name), row.os_name);
}

RUNNER_CASE(thread_name_keeps_the_full_name_while_the_system_holds_a_prefix) {
  std::string seen;
  char os_name[32] = {};
  std::thread worker([&] {
    set_current_thread_name("golden_cleanup_session_empty");
    seen = current_thread_name();
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  });
  worker.join();
  RUNNER_EXPECT_EQ(seen, "golden_cleanup_session_empty");
  RUNNER_EXPECT_EQ(std::string_view(os_name), "golden_cleanup_");
}

// The name of the main thread, taken while the process starts (cases run on
// threads of their own), before anything named it.
const std::string main_thread_name = current_thread_name();

RUNNER_CASE(thread_name_main_thread_is_called_main) { RUNNER_EXPECT_EQ(main_thread_name, "main"); }

}  // namespace
}  // namespace runner
