// Process entry of the golden executable: hands the case table to the
// runner's entry, which reads the command line and sets the exit status.
#include "runner/entry.hpp"
#include "tests/golden_kivo/case_table.hpp"

int main(int argc, char** argv) { return runner::run_static_cases(argc, argv, golden::golden_case_table()); }
