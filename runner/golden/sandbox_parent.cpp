/*
 * Looks up TEST_TMPDIR in the environment passed in, so a caller can supply its own variables;
 * otherwise system_temp_dir() decides.
 */
#include "runner/golden/sandbox_parent.hpp"

#include <optional>
#include <string>

#include "runner/golden/temp_dir.hpp"

namespace runner::golden {

std::filesystem::path sandbox_parent(const runner::Environment& environment) {
  std::optional<std::string> value = environment.get("TEST_TMPDIR");
  if (value && !value->empty()) return std::filesystem::path(*value);
  return system_temp_dir(environment);
}

}  // namespace runner::golden
