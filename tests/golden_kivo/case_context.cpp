#include "tests/golden_kivo/case_context.hpp"

#include "tests/golden_kivo/paths.hpp"

namespace golden {

CaseContext default_context() {
  const runner::Environment& environment = runner::Environment::process();
  GoldenMode mode = golden_mode(environment);
  return CaseContext{&environment, golden_dir(), default_tool_path(), "bash", mode.recorder, std::move(mode.error)};
}

}  // namespace golden
