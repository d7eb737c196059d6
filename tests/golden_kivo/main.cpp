// Process entry of the golden executable: hands the case table to the
// runner's entry, which reads the command line and sets the exit status. Its
// rules list every variable it reads, so it ignores a build system's test
// protocol.
#include "case_table.hpp"
#include "runner/entry.hpp"

int main(int argc, char** argv) {
  return runner::run_static_cases_without_protocol(argc, argv, golden::golden_case_table());
}
