// Every header of the runner's public face, as a consumer may include them:
// compiled against the consumer's include root, which holds these and nothing
// else, it shows that the public face stands on its own.
#include "runner/bencher.hpp"
#include "runner/case_descriptor.hpp"
#include "runner/case_failure.hpp"
#include "runner/checks.hpp"
#include "runner/declare.hpp"
#include "runner/entry.hpp"
#include "runner/golden.hpp"
#include "runner/source_position.hpp"
#include "runner/table_case.hpp"
#include "runner/version.hpp"

// An entry for a table of one's own, through the public face only.
int run_own_table(int argc, char** argv, runner::CaseTable table) {
  return runner::run_static_cases(argc, argv, table);
}
