#include <cstdlib>

#include "runner/declare.hpp"

namespace {

// Passes, except when RUNNER_PLANTED_FAILURE is set: then it fails on
// purpose. The ctest entry runner_tests_report_a_failure runs it alone with
// the variable set and requires the failure's report and a failed status
// (runner/main/planted_failure.cmake), so a runner whose checks or reports
// let a failing case pass would fail the build's tests, whatever its own
// cases say.
RUNNER_CASE(main_reports_a_planted_failure) {
  const bool planted = std::getenv("RUNNER_PLANTED_FAILURE") != nullptr;
  runner::check(!planted, "the planted failure");
}

}  // namespace
