// Golden cases over the folder GOLDEN_CASES_FOLDER (default "golden"), whose
// values come from the environment, so that a script can make them agree,
// differ or go missing.
#include <cstdlib>
#include <string>

#include "runner/declare.hpp"
#include "runner/golden.hpp"

namespace golden = runner::golden;

namespace {

std::string setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

golden::Store store() { return golden::Store(setting("GOLDEN_CASES_FOLDER", "golden")); }

}  // namespace

RUNNER_CASE(greets) { store().check("greet.stdout", setting("GREETING", "hello\n")); }

RUNNER_CASE(runs_a_program) {
  golden::Command command{"sh", {"-c", "printf '%s' \"$OUT\"; printf 'err\\n' >&2; exit 3"}};
  command.environment.emplace_back("OUT", setting("PROGRAM_OUTPUT", "out\n"));
  store().check_outcome("program", golden::run_or_fail(command));
}
