#include "runner/death_checks.hpp"

#include <gtest/gtest.h>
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
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/checks.hpp"
#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/exit_watch.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/process/owned_folders.hpp"
#include "runner/process/termination_watch.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::case_ending_of;

#define SKIP_WITHOUT_FORK()                                                                            \
  if (!death_checks_supported())                                                                      \
  GTEST_SKIP() << "the thread sanitizer does not support forking a process that runs threads, which " \
                  "expected deaths do"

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

TEST(DeathChecksTest, ChecksHowTheChildEndedAndWhatItWroteToStandardError) {
  SKIP_WITHOUT_FORK();
  const DeathRow rows[] = {
      {"exits with the code", [] { check_exits(3, [] { std::exit(3); }); }, "passed"},
      {"_exit with the code and the text",
       [] { check_exits(3, [] { write_to_stderr("bad size\n"); ::_exit(3); }, "bad size"); }, "passed"},
      {"exits with another code", [] { check_exits(3, [] { std::exit(4); }); },
       "assertion `the callable exits with status 3` failed\n  but: it exited with status 4\n  stderr: \"\""},
      {"killed by the signal",
       [] { check_killed_by(SIGABRT, [] { write_to_stderr("giving up\n"); std::abort(); }, "giving up"); },
       "passed"},
      {"killed by a signal where an exit was awaited", [] { check_exits(3, [] { std::abort(); }); },
       "assertion `the callable exits with status 3` failed\n  but: it was killed by SIGABRT (6)\n  stderr: \"\""},
      {"exits where a signal was awaited",
       [] { check_killed_by(SIGSEGV, [] { write_to_stderr("fine\n"); std::exit(0); }); },
       "assertion `the callable is killed by SIGSEGV (11)` failed\n  but: it exited with status 0\n"
       "  stderr: \"fine\\n\""},
      {"returns", [] { check_exits(1, [] { write_to_stderr("all is well\n"); }); },
       "assertion `the callable exits with status 1` failed\n  but: the callable returned: it did not die\n"
       "  stderr: \"all is well\\n\""},
      {"dies as awaited but says something else",
       [] { check_exits(2, [] { write_to_stderr("usage: tool\n"); std::exit(2); }, "bad size"); },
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
  for (const DeathRow& row : rows) EXPECT_EQ(failure_of(row.call), row.message) << row.name;
}

TEST(DeathChecksTest, TheTextAndThePositionAreTheChecks) {
  SKIP_WITHOUT_FORK();
  DeathOptions options;
  options.text = "the tool must refuse";
  CallSite where{"tool_test.cpp", 12, 5};
  const std::optional<RaisedReport> ending = case_ending_of([&] { check_exits(2, [] {}, options, where); });
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->message,
            "assertion `the callable exits with status 2` failed: the tool must refuse\n"
            "  but: the callable returned: it did not die\n  stderr: \"\"");
  ASSERT_TRUE(ending->position);
  EXPECT_EQ(ending->position->line, 12u);
}

TEST(DeathChecksTest, AChildThatOutlivesTheTimeLimitIsKilledAndFails) {
  SKIP_WITHOUT_FORK();
  DeathOptions options;
  options.time_limit = 200ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of([&] {
              check_killed_by(SIGABRT, [] { for (;;) ::pause(); }, options);
            }),
            "assertion `the callable is killed by SIGABRT (6)` failed\n"
            "  but: it still ran after the time limit of 200 ms, and was killed\n  stderr: \"\"");
  // Killed, not waited for to the end: the child would never end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(DeathChecksTest, ShowsTheChildsStandardErrorCutAndDropsItsStandardOutput) {
  SKIP_WITHOUT_FORK();
  const std::string message = failure_of([] {
    check_exits(0, [] {
      std::printf("to standard output\n");
      std::fflush(stdout);
      for (int i = 0; i < 1000; ++i) write_to_stderr("0123456789");
      std::exit(1);
    });
  });
  EXPECT_NE(message.find("\n  stderr: \"0123456789"), std::string::npos) << message;
  EXPECT_NE(message.find("\" … (7952 more bytes)"), std::string::npos) << message;
  EXPECT_EQ(message.find("to standard output"), std::string::npos) << message;
}

TEST(DeathChecksTest, TheSoftFormsRecordAndTheCaseGoesOn) {
  SKIP_WITHOUT_FORK();
  bool went_on = false;
  const std::optional<RaisedReport> ending = case_ending_of([&] {
    expect_exits(3, [] {});
    expect_killed_by(SIGABRT, [] { std::abort(); });
    went_on = true;
  });
  EXPECT_TRUE(went_on);
  ASSERT_TRUE(ending);
  EXPECT_NE(ending->message.find("the callable returned"), std::string::npos) << ending->message;
}

// A private folder, as a sandbox or home of the parent's, removed at the end.
struct ParentFolder {
  ParentFolder() {
    std::string pattern = (fs::temp_directory_path() / "death_checks_XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    path = pattern;
    std::ofstream(path / "kept") << "kept";
  }
  ~ParentFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// The child holds the parent's clean-up registry and noted folders, its exit
// and interrupt handlers: whatever way it ends, none of them may act.
TEST(DeathChecksTest, TheParentsFoldersAndCleanUpSurviveTheChildsDeath) {
  SKIP_WITHOUT_FORK();
  ParentFolder noted;
  ParentFolder registered;
  ASSERT_TRUE(note_owned_folder(noted.path.c_str(), -1));
  CleanupRegistration registration;
  {
    CleanupRegistry::Hold hold(process_cleanup());
    registration = CleanupRegistration(process_cleanup(), process_cleanup().add_action(hold, [&] {
                                         fs::remove_all(registered.path);
                                       }));
  }
  const ExitWatch exit_watch;
  // A second interrupt removes the owned folders at once, from the handler.
  const InterruptWatch interrupt_watch([] {}, [] { remove_owned_folders_now(); });
  // A termination on a thread that runs no case would be reported as the
  // run's end, with status 101.
  const TerminationWatch termination_watch;
  const std::function<void()> deaths[] = {
      [] { check_exits(7, [] { std::exit(7); }); },
      [] { check_exits(7, [] { std::quick_exit(7); }); },
      // A check that fails in a function that must not throw terminates the
      // child, which the standard library reports, not the watch.
      [] {
        check_killed_by(SIGABRT, []() noexcept { check(false, "in a function that must not throw"); },
                        "terminate called");
      },
      // The watch's thread, which handles the first interrupt, is not in the
      // child: the interrupt must end the child by itself, and the second
      // one never reach the handler that removes the folders.
      [] {
        DeathOptions options;
        options.time_limit = 5s;
        check_killed_by(SIGTERM, [] { ::raise(SIGTERM); ::raise(SIGTERM); std::exit(0); }, options);
      },
      [] { check_exits(0, [] { remove_owned_folders_now(); process_cleanup().run_all(); std::exit(0); }); },
  };
  for (const auto& death : deaths) {
    EXPECT_EQ(failure_of(death), "passed");
    EXPECT_TRUE(fs::exists(noted.path / "kept"));
    EXPECT_TRUE(fs::exists(registered.path / "kept"));
  }
  registration.retire();
  forget_owned_folder(noted.path.c_str());
}

TEST(DeathChecksTest, RefusedUnderTheThreadSanitizer) {
  if (death_checks_supported()) GTEST_SKIP() << "forking is supported here: the other tests run the checks";
  EXPECT_EQ(failure_of([] { check_exits(0, [] { std::exit(0); }); }),
            "assertion `the callable exits with status 0` failed\n  but: expected deaths cannot run under the "
            "thread sanitizer, which does not support forking a process that runs threads");
}

}  // namespace
}  // namespace runner
