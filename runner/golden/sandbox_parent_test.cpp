#include "runner/golden/sandbox_parent.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace runner::golden {
namespace {

TEST(SandboxParent, TheTestsOwnTemporaryFolderComesBeforeTheSystems) {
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
    EXPECT_EQ(sandbox_parent(MapEnvironment(row.variables)).native(), row.parent);
  }
}

}  // namespace
}  // namespace runner::golden
