#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace runner::testing_support {

// Sets an environment variable (or unsets it, for no value) while it lives,
// and puts back what was there before.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    set(value);
  }
  ~ScopedVariable() { set(before_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> before_;
};

// A folder of a case's own under the temporary folder, removed with all it
// holds at the end. Its path is left in the environment variable `variable`
// while it lives, so that a re-run of the case (an expected death that runs
// the test executable again) finds the same folder: there it is not made
// again (made_here() is false) and never removed.
class SharedScratch {
 public:
  explicit SharedScratch(const char* variable) : variable_(variable) {
    if (const char* given = std::getenv(variable)) {
      path = given;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "runner_process_test_XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
    made_here_ = true;
    ::setenv(variable, pattern.c_str(), 1);
  }
  ~SharedScratch() {
    if (!made_here_) return;
    ::unsetenv(variable_);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  SharedScratch(const SharedScratch&) = delete;
  SharedScratch& operator=(const SharedScratch&) = delete;

  // Whether this process made the folder (it is not a re-run's).
  bool made_here() const { return made_here_; }

  std::filesystem::path path;

 private:
  const char* variable_;
  bool made_here_ = false;
};

// The variable that names the helper case a process runs for
// run_case_alone.
inline constexpr char kAloneCaseVariable[] = "RUNNER_PROCESS_TEST_ALONE";

// How a case run alone in a process of its own ended: the wait status, and
// what it wrote to standard error (its standard output is dropped).
struct AloneRun {
  int status = -1;
  std::string standard_error;
};

// Runs the case `name` of this executable alone in a new process (an exact
// filter, ignored cases included, one thread, nothing captured) with
// kAloneCaseVariable set to `name`, and waits for it to end. For what a
// case cannot do in a forked child, where the process's clean-up and owned
// folders are the parent's and stay untouched.
inline AloneRun run_case_alone(const char* name) {
  AloneRun run;
  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::string executable = "/proc/self/exe";
  std::string options[] = {"--exact", "--include-ignored", "--test-threads", "1", "--no-capture", name};
  std::vector<char*> argv{executable.data()};
  for (std::string& option : options) argv.push_back(option.data());
  argv.push_back(nullptr);
  const std::string prefix = std::string(kAloneCaseVariable) + "=";
  std::string asked = prefix + name;
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) envp.push_back(*entry);
  }
  envp.push_back(asked.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(error_pipe[1]);
  if (error != 0) {
    ::close(error_pipe[0]);
    throw std::runtime_error("cannot start the test executable again");
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(error_pipe[0], buffer, sizeof buffer);
    if (got > 0) {
      run.standard_error.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(error_pipe[0]);
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

// Whether this process runs the case `name` for run_case_alone: a helper
// case does its work only then, and nothing in any other run.
inline bool asked_alone(std::string_view name) {
  const char* asked = std::getenv(kAloneCaseVariable);
  return asked != nullptr && asked == name;
}

}  // namespace runner::testing_support
