// Running an expected death's callable in a re-run of the test executable:
// the parent's start of the re-run, and the re-run's side of the order.
#include "runner/process/rerun_call.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "runner/process/child_call.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/exit_watch.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/support/number_parse.hpp"
#include "runner/support/os_error.hpp"

extern char** environ;

namespace runner {

namespace {

// Where the re-run finds the callable's standard error pipe and the note
// pipe: the descriptors just above the standard ones.
constexpr int kRerunErrorFd = 3;
constexpr int kRerunNoteFd = 4;

// Variables a re-run must not see: the build system's test protocol's
// (sharding, a filter, marker and report files), which concern the run that
// the build system started; and the thread sanitizer's options, which the
// re-run gets as rerun_thread_sanitizer_options gives them.
constexpr std::string_view kLeftOutVariables[] = {
    "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",         "TEST_SHARD_STATUS_FILE", "TESTBRIDGE_TEST_ONLY",
    "XML_OUTPUT_FILE",   "TEST_PREMATURE_EXIT_FILE", kRerunVariable,           "TSAN_OPTIONS",
};

// The thread sanitizer's options for the re-run: the caller's, and no report
// of threads left unjoined when the callable ends the process, which a forked
// child, ending with _exit before any end-of-process check, never makes
// either. Races are still reported.
std::string rerun_thread_sanitizer_options() {
  const char* given = std::getenv("TSAN_OPTIONS");
  std::string options = "TSAN_OPTIONS=";
  if (given != nullptr && *given != '\0') options.append(given).append(":");
  return options.append("report_thread_leaks=0");
}

bool left_out(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  const std::string_view name = entry.substr(0, equals);
  for (std::string_view variable : kLeftOutVariables) {
    if (name == variable) return true;
  }
  return false;
}

std::optional<std::size_t> field_number(std::string_view text) {
  const ParsedNumber parsed = parse_unsigned(text, 1'000'000'000);
  if (parsed.error) return std::nullopt;
  return static_cast<std::size_t>(parsed.value);
}

// The path of this executable, for the re-run's argv[0].
std::string own_executable() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "/proc/self/exe";
  path.resize(static_cast<std::size_t>(length));
  return path;
}

// Reads an order's text (the variable's value); false when it is malformed.
bool parse_rerun_order(std::string_view text, RerunOrder& order) {
  std::optional<std::size_t> fields[3];
  for (std::optional<std::size_t>& field : fields) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    field = field_number(text.substr(0, colon));
    if (!field) return false;
    text.remove_prefix(colon + 1);
  }
  if (text.empty() || *fields[0] == 0) return false;
  order.number = *fields[0];
  order.error_fd = static_cast<int>(*fields[1]);
  order.note_fd = static_cast<int>(*fields[2]);
  order.case_name = std::string(text);
  return true;
}

}  // namespace

const RerunOrder* rerun_order() noexcept {
  static const std::optional<RerunOrder> order = []() noexcept -> std::optional<RerunOrder> {
    try {
      const char* value = std::getenv(kRerunVariable);
      RerunOrder parsed;
      if (value == nullptr || !parse_rerun_order(value, parsed)) return std::nullopt;
      return parsed;
    } catch (...) {
      return std::nullopt;
    }
  }();
  return order ? &*order : nullptr;
}

ForkedCallEnd run_rerun_call(std::string_view case_name, std::size_t number, std::chrono::milliseconds limit) {
  ForkedCallEnd end;
  ChildPipes pipes;
  if (!make_child_pipes(pipes, end.why)) return end;
  // Moved above the descriptors they go to in the re-run, so that no move
  // there overwrites another one's source.
  const int error_source = ::fcntl(pipes.err[1], F_DUPFD_CLOEXEC, 10);
  const int note_source = ::fcntl(pipes.note[1], F_DUPFD_CLOEXEC, 10);
  if (error_source < 0 || note_source < 0) {
    end.why = "no descriptor: " + describe_os_error(errno);
    if (error_source >= 0) ::close(error_source);
    if (note_source >= 0) ::close(note_source);
    close_child_pipes(pipes);
    return end;
  }

  std::string executable = own_executable();
  std::string order = std::string(kRerunVariable) + "=" + std::to_string(number) + ":" + std::to_string(kRerunErrorFd) +
                      ":" + std::to_string(kRerunNoteFd) + ":" + std::string(case_name);
  std::string name(case_name);
  std::string options[] = {"--exact", "--include-ignored", "--test-threads", "1", "--no-capture"};
  std::vector<char*> argv{executable.data()};
  for (std::string& option : options) argv.push_back(option.data());
  argv.push_back(name.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!left_out(*entry)) envp.push_back(*entry);
  }
  std::string thread_sanitizer_options = rerun_thread_sanitizer_options();
  envp.push_back(thread_sanitizer_options.data());
  envp.push_back(order.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes.out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.out[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error_source, kRerunErrorFd);
  posix_spawn_file_actions_adddup2(&actions, note_source, kRerunNoteFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, which the check kills at its end; it starts with no
  // signal blocked, as a test run started from a shell does.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

  std::fflush(nullptr);
  CleanupRegistry& registry = process_cleanup();
  CleanupRegistration registration;
  pid_t pid = -1;
  int spawn_error = 0;
  {
    CleanupRegistry::Hold hold(registry);
    spawn_error = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
    if (spawn_error == 0) {
      try {
        registration = CleanupRegistration(registry, registry.add_process_group(hold, pid));
      } catch (const std::bad_alloc&) {
        // Without memory for the entry the re-run runs unregistered.
      }
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(error_source);
  ::close(note_source);
  if (spawn_error != 0) {
    end.why = "the test executable could not be started again: " + describe_os_error(spawn_error);
    close_child_pipes(pipes);
    return end;
  }
  return await_child_call(pid, pipes, registration, limit);
}

void die_in_rerun(void (*call)(void*), void* context, const RerunOrder& order) noexcept {
  // Programs the callable starts are no re-runs.
  ::unsetenv(kRerunVariable);
  // What the body wrote so far stays in the re-run's output.
  std::fflush(nullptr);
  ::dup2(order.error_fd, STDERR_FILENO);
  if (order.error_fd > STDERR_FILENO) ::close(order.error_fd);
  // Programs the callable starts do not hold the note open.
  ::fcntl(order.note_fd, F_SETFD, FD_CLOEXEC);
  stand_down_exit_watch();
  stand_down_interrupt_watch();
  disarm_for_dying_call();
  run_call_and_end(call, context, order.note_fd);
}

}  // namespace runner
