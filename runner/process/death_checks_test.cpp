#include "runner/death_checks.hpp"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "runner/checks.hpp"
#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/owned_folders.hpp"
#include "runner/process/process_test_support.hpp"
#include "runner/skip.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::case_ending_of;
using testing_support::ScopedVariable;
using testing_support::SharedScratch;

#if defined(__SANITIZE_THREAD__)
constexpr bool kForkRefused = true;
#elif defined(__has_feature)
constexpr bool kForkRefused = __has_feature(thread_sanitizer);
#else
constexpr bool kForkRefused = false;
#endif

// The way the checks of a case's body go: RUNNER_DEATH_STYLE's value, or
// none for the build's own choice.
struct Way {
  const char* style;
};

// Chooses the way for the body; the fork where this build refuses it ends
// the case as skipped.
ScopedVariable choose_way(const Way& way) {
  if (kForkRefused && way.style != nullptr && std::string(way.style) == "fork") {
    runner::skip("the thread sanitizer refuses to fork a process that runs threads");
  }
  return ScopedVariable("RUNNER_DEATH_STYLE",
                        way.style == nullptr ? std::nullopt : std::optional<std::string>(way.style));
}

// The message a case that runs `call` fails with, or "passed".
std::string failure_of(const std::function<void()>& call) {
  const std::optional<RaisedReport> ending = case_ending_of(call);
  return ending ? ending->message : "passed";
}

void write_to_stderr(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

struct DeathRow {
  const char* name;
  std::function<void()> call;
  // The failure's message, or "passed".
  std::string message;
};

RUNNER_TABLE_CASE(death_checks_judge_how_the_child_ended_and_what_it_wrote_to_standard_error, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}, {"automatic", {nullptr}}}) {
  const ScopedVariable way = choose_way(row);
  const DeathRow rows[] = {
      {"exits with the code", [] { check_exits(3, [] { std::exit(3); }); }, "passed"},
      {"_exit with the code and the text",
       [] {
         check_exits(
             3,
             [] {
               write_to_stderr("bad size\n");
               ::_exit(3);
             },
             "bad size");
       },
       "passed"},
      {"exits with another code", [] { check_exits(3, [] { std::exit(4); }); },
       "assertion `the callable exits with status 3` failed\n  but: it exited with status 4\n  stderr: \"\""},
      {"killed by the signal",
       [] {
         check_killed_by(
             SIGABRT,
             [] {
               write_to_stderr("giving up\n");
               std::abort();
             },
             "giving up");
       },
       "passed"},
      {"killed by a signal where an exit was awaited", [] { check_exits(3, [] { std::abort(); }); },
       "assertion `the callable exits with status 3` failed\n  but: it was killed by SIGABRT (6)\n  stderr: \"\""},
      {"exits where a signal was awaited",
       [] {
         check_killed_by(SIGSEGV, [] {
           write_to_stderr("fine\n");
           std::exit(0);
         });
       },
       "assertion `the callable is killed by SIGSEGV (11)` failed\n  but: it exited with status 0\n"
       "  stderr: \"fine\\n\""},
      {"returns", [] { check_exits(1, [] { write_to_stderr("all is well\n"); }); },
       "assertion `the callable exits with status 1` failed\n  but: the callable returned: it did not die\n"
       "  stderr: \"all is well\\n\""},
      {"dies as awaited but says something else",
       [] {
         check_exits(
             2,
             [] {
               write_to_stderr("usage: tool\n");
               std::exit(2);
             },
             "bad size");
       },
       "assertion `the callable exits with status 2` failed\n"
       "  expected: exits with status 2, its standard error containing \"bad size\"\n"
       "  but: its standard error does not contain \"bad size\"\n  stderr: \"usage: tool\\n\""},
      {"an exception escapes", [] { check_exits(101, [] { throw std::runtime_error("no file"); }); },
       "assertion `the callable exits with status 101` failed\n"
       "  but: an exception escaped the callable: it did not die\n"
       "  stderr: \"error: an exception escaped the callable: no file\\n\""},
      {"a check fails in the child", [] { check_exits(0, [] { check_eq(1, 2); }); },
       "assertion `the callable exits with status 0` failed\n"
       "  but: an exception escaped the callable: it did not die\n"
       "  stderr: \"error: an exception escaped the callable: assertion `left == right` failed\\n  left: 1\\n "
       "right: 2\\n\""},
  };
  for (const DeathRow& death : rows) RUNNER_EXPECT_EQ(failure_of(death.call), death.message, death.name);
}

RUNNER_TABLE_CASE(death_checks_put_the_text_and_the_position_in_the_failure, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}}) {
  const ScopedVariable way = choose_way(row);
  DeathOptions options;
  options.text = "the tool must refuse";
  CallSite where{"tool_test.cpp", 12, 5};
  const std::optional<RaisedReport> ending = case_ending_of([&] {
    check_exits(
        2, [] {}, options, where);
  });
  RUNNER_CHECK(ending.has_value());
  RUNNER_EXPECT_EQ(ending->message,
                   "assertion `the callable exits with status 2` failed: the tool must refuse\n"
                   "  but: the callable returned: it did not die\n  stderr: \"\"");
  RUNNER_CHECK(ending->position.has_value());
  RUNNER_EXPECT_EQ(ending->position->line, 12u);
}

RUNNER_TABLE_CASE(death_checks_kill_a_child_that_outlives_the_time_limit, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}}) {
  const ScopedVariable way = choose_way(row);
  DeathOptions options;
  // A re-run must first start and reach the check: it gets longer.
  options.time_limit = std::string(row.style) == "fork" ? 200ms : 3000ms;
  const auto start = std::chrono::steady_clock::now();
  RUNNER_EXPECT_EQ(failure_of([&] {
                     check_killed_by(
                         SIGABRT,
                         [] {
                           for (;;) ::pause();
                         },
                         options);
                   }),
                   "assertion `the callable is killed by SIGABRT (6)` failed\n"
                   "  but: it still ran after the time limit of " +
                       std::to_string(options.time_limit.count()) + " ms, and was killed\n  stderr: \"\"");
  // Killed, not waited for to the end: the child would never end.
  RUNNER_EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

RUNNER_TABLE_CASE(death_checks_show_the_childs_standard_error_cut_and_drop_its_standard_output, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}}) {
  const ScopedVariable way = choose_way(row);
  const std::string message = failure_of([] {
    check_exits(0, [] {
      std::printf("to standard output\n");
      std::fflush(stdout);
      for (int i = 0; i < 1000; ++i) write_to_stderr("0123456789");
      std::exit(1);
    });
  });
  RUNNER_EXPECT_CONTAINS(message, "\n  stderr: \"0123456789");
  RUNNER_EXPECT_CONTAINS(message, "\" … (7952 more bytes)");
  RUNNER_EXPECT(message.find("to standard output") == std::string::npos);
}

RUNNER_TABLE_CASE(death_checks_soft_forms_record_and_the_case_goes_on, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}}) {
  const ScopedVariable way = choose_way(row);
  bool went_on = false;
  const std::optional<RaisedReport> ending = case_ending_of([&] {
    expect_exits(3, [] {});
    expect_killed_by(SIGABRT, [] { std::abort(); });
    went_on = true;
  });
  RUNNER_EXPECT(went_on);
  RUNNER_CHECK(ending.has_value());
  RUNNER_EXPECT_CONTAINS(ending->message, "the callable returned");
}

// The child holds the parent's clean-up registry and noted folders, and the
// run's exit, interrupt and terminate watches (those of the runner that
// runs this case): whatever way it ends, none of them may act. A re-run
// notes and registers the same folders again before it dies.
RUNNER_TABLE_CASE(death_checks_leave_the_parents_folders_and_clean_up_alone, Way,
                  {{"fork", {"fork"}}, {"rerun", {"rerun"}}}) {
  const ScopedVariable way = choose_way(row);
  SharedScratch noted("DEATH_CHECKS_TEST_NOTED");
  SharedScratch registered("DEATH_CHECKS_TEST_REGISTERED");
  std::ofstream(noted.path / "kept") << "kept";
  std::ofstream(registered.path / "kept") << "kept";
  RUNNER_CHECK(note_owned_folder(noted.path.c_str(), -1));
  CleanupRegistration registration;
  {
    CleanupRegistry::Hold hold(process_cleanup());
    registration = CleanupRegistration(process_cleanup(),
                                       process_cleanup().add_action(hold, [&] { fs::remove_all(registered.path); }));
  }
  const std::function<void()> deaths[] = {
      [] { check_exits(7, [] { std::exit(7); }); },
      [] { check_exits(7, [] { std::quick_exit(7); }); },
      // A check that fails in a function that must not throw terminates the
      // child, which the standard library reports, not the watch.
      [] {
        check_killed_by(
            SIGABRT, []() noexcept { check(false, "in a function that must not throw"); }, "terminate called");
      },
      // The watch's thread, which handles the first interrupt, is not in the
      // child: the interrupt must end the child by itself, and the second
      // one never reach the handler that removes the folders.
      [] {
        DeathOptions options;
        options.time_limit = 5s;
        check_killed_by(
            SIGTERM,
            [] {
              ::raise(SIGTERM);
              ::raise(SIGTERM);
              std::exit(0);
            },
            options);
      },
      [] {
        check_exits(0, [] {
          remove_owned_folders_now();
          process_cleanup().run_all();
          std::exit(0);
        });
      },
  };
  for (const auto& death : deaths) {
    RUNNER_EXPECT_EQ(failure_of(death), "passed");
    RUNNER_EXPECT(fs::exists(noted.path / "kept"));
    RUNNER_EXPECT(fs::exists(registered.path / "kept"));
  }
  registration.retire();
  forget_owned_folder(noted.path.c_str());
}

RUNNER_CASE(death_checks_refuse_to_fork_under_the_thread_sanitizer) {
  if (!kForkRefused) runner::skip("forking is supported here: the other cases fork");
  DeathOptions options;
  options.style = DeathStyle::fork;
  RUNNER_EXPECT_EQ(failure_of([&] {
                     check_exits(
                         0, [] { std::exit(0); }, options);
                   }),
                   "assertion `the callable exits with status 0` failed\n  but: expected deaths cannot run under the "
                   "thread sanitizer, which does not support forking a process that runs threads");
}

DeathOptions rerun_options() {
  DeathOptions options;
  options.style = DeathStyle::rerun;
  return options;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void append_line(const fs::path& path, const char* line) { std::ofstream(path, std::ios::app) << line << '\n'; }

// Each re-run lets the deaths before its own pass without running them, and
// runs its own: each callable runs once, in its own re-run.
RUNNER_CASE(death_checks_re_run_the_case_up_to_the_same_check) {
  SharedScratch scratch("DEATH_CHECKS_TEST_COUNTED");
  const fs::path ran = scratch.path / "ran";
  check_exits(
      0,
      [&] {
        append_line(ran, "first");
        std::exit(0);
      },
      rerun_options());
  // A failed one counts as well.
  RUNNER_EXPECT_CONTAINS(failure_of([&] {
                           expect_exits(
                               4,
                               [&] {
                                 append_line(ran, "second");
                                 std::exit(5);
                               },
                               rerun_options());
                         }),
                         "but: it exited with status 5");
  check_killed_by(
      SIGABRT,
      [&] {
        append_line(ran, "third");
        std::abort();
      },
      rerun_options());
  RUNNER_EXPECT_EQ(read_file(ran), "first\nsecond\nthird\n");
}

// The body reaches the check only where the marker is not there yet: the
// re-run passes without reaching it.
RUNNER_CASE(death_checks_fail_a_re_run_that_misses_the_check_and_show_its_output) {
  SharedScratch scratch("DEATH_CHECKS_TEST_MISSED");
  const fs::path marker = scratch.path / "reached once";
  if (fs::exists(marker)) return;
  std::ofstream(marker) << "";
  const std::string message = failure_of([] {
    check_exits(
        0, [] { std::exit(0); }, rerun_options());
  });
  RUNNER_EXPECT_CONTAINS(message,
                         "assertion `the callable exits with status 0` failed\n"
                         "  but: the re-run of the case did not reach this check (expected death 1 of its body): "
                         "it exited with status 0\n  re-run output: \"");
  RUNNER_EXPECT_CONTAINS(message, "death_checks_fail_a_re_run_that_misses_the_check_and_show_its_output ... ok");
  RUNNER_EXPECT_CONTAINS(message, "\n  stderr: \"\"");
}

// Each of these would keep the re-run from reaching the check (a shard index
// without a count is refused) or leave a report of the re-run's own behind.
RUNNER_CASE(death_checks_keep_the_test_protocol_from_a_re_run) {
  SharedScratch scratch("DEATH_CHECKS_TEST_PROTOCOL");
  const fs::path report = scratch.path / "report.xml";
  const fs::path premature = scratch.path / "premature";
  const ScopedVariable variables[] = {
      {"TEST_SHARD_INDEX", "1"},
      {"XML_OUTPUT_FILE", report.native()},
      {"TEST_PREMATURE_EXIT_FILE", premature.native()},
  };
  check_exits(
      3,
      [] {
        write_to_stderr("dying\n");
        std::exit(3);
      },
      DeathOptions{"dying", 30s, {}, DeathStyle::rerun});
  RUNNER_EXPECT(!fs::exists(report));
  RUNNER_EXPECT(!fs::exists(premature));
}

}  // namespace
}  // namespace runner
