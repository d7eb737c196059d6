#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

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

}  // namespace runner::testing_support
