/*
 * Builds the context of a real run, whose environment pointer stays valid because the process
 * environment is never destroyed.
 */
#include "case_context.hpp"

#include "golden_mode.hpp"
#include "paths.hpp"

namespace golden {

CaseContext default_context() {
  const Environment& environment = Environment::process();
  return CaseContext{&environment, golden_dir(), default_tool_path(), "bash", golden_mode(environment)};
}

}  // namespace golden
