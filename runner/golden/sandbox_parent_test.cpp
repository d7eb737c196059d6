/*
 * Checks the choice of parent folder twice: as a lookup over made-up environments, and through a
 * default-constructed Sandbox, which reads the process's own environment. The second case changes
 * TEST_TMPDIR for the whole process and puts it back at the end.
 */
#include "runner/golden/sandbox_parent.hpp"

#include <stdlib.h>

#include <cstdlib>

#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/expression_checks.hpp"

namespace runner::golden {
namespace {

RUNNER_CASE(sandbox_parent_the_tests_own_temporary_folder_comes_before_the_systems) {
  struct Row {
    std::map<std::string, std::string, std::less<>> variables;
    std::string parent;
  };
  const std::vector<Row> rows = {
      {{{"TEST_TMPDIR", "/bazel/tmp"}, {"TMPDIR", "/var/tmp"}}, "/bazel/tmp"},
      {{{"TEST_TMPDIR", ""}, {"TMPDIR", "/var/tmp"}}, "/var/tmp"},
      {{{"TMPDIR", "/var/tmp"}}, "/var/tmp"},
      {{}, "/tmp"},
  };
  for (const Row& row : rows) {
    RUNNER_EXPECT_EQ(sandbox_parent(MapEnvironment(row.variables)).native(), row.parent);
  }
}

RUNNER_CASE(sandbox_parent_a_sandbox_is_made_in_the_tests_own_temporary_folder) {
  test_support::Scratch folder;
  const char* old = std::getenv("TEST_TMPDIR");
  // Copied before setenv, since the pointer from getenv may not outlive the change. An empty
  // optional records that the variable was unset, so it is removed again instead of being left
  // set.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TEST_TMPDIR", folder.path().c_str(), 1);
  {
    Sandbox sandbox;
    RUNNER_EXPECT_EQ(sandbox.path().parent_path(), folder.path());
  }
  if (saved) {
    ::setenv("TEST_TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TEST_TMPDIR");
  }
}

}  // namespace
}  // namespace runner::golden
