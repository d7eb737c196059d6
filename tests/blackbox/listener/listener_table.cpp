// A test-only executable with a listener of its own and a main of its own
// that runs a case table written by hand through run_static_cases.
#include "runner/declare.hpp"
#include "runner/entry.hpp"
#include "runner/listener.hpp"
#include "tap_log.hpp"

static void adds() { runner::check(1 + 1 == 2, "1 + 1 is not 2"); }

static const runner::CaseDescriptor adds_row{.name = "adds",
                                             .source_path = "listener_table.cpp",
                                             .case_kind = runner::CaseKind::Unit,
                                             .entry = runner::CaseEntry::plain_case(&adds)};
static const runner::CaseDescriptor* const table[] = {&adds_row};

RUNNER_LISTENER(listener_test::TapLog);

int main(int argc, char** argv) { return runner::run_static_cases(argc, argv, table); }
