#include "tests/golden_kivo/case_context.hpp"

#include "tests/golden_kivo/paths.hpp"

namespace golden {

CaseContext default_context() {
  return CaseContext{&runner::Environment::process(), golden_dir(), default_tool_path(), "bash"};
}

}  // namespace golden
