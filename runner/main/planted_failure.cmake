# Runs runner_tests' case main_reports_a_planted_failure alone with
# RUNNER_PLANTED_FAILURE set, and fails unless the runner reports that case
# as failed, with its message, and ends with the failure status 101. It
# stands outside the runner's own checks: a runner that reported a failing
# case as passing would pass its own cases, but not this.
#   cmake -DRUNNER_TESTS=<path of runner_tests> -P planted_failure.cmake
set(ENV{RUNNER_PLANTED_FAILURE} 1)
execute_process(
  COMMAND "${RUNNER_TESTS}" --exact main_reports_a_planted_failure --test-threads 1 --color never
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
set(wanted
    "test main_reports_a_planted_failure \\.\\.\\. FAILED\n"
    "failed at [^\n]*main_test\\.cpp:[0-9]+:[0-9]+:\nthe planted failure\n"
    "test result: FAILED\\. 0 passed; 1 failed; ")
foreach(pattern IN LISTS wanted)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "the planted failure was not reported (no match for \"${pattern}\"); status ${status}\n"
                        "standard output:\n${output}\nstandard error:\n${errors}")
  endif()
endforeach()
if(NOT status EQUAL 101)
  message(FATAL_ERROR "the run with a planted failure ended with status ${status}, not 101\n"
                      "standard output:\n${output}")
endif()
message(STATUS "the planted failure was reported, status ${status}")
