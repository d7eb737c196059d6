# Read by CTest for each target of runner_discover_cases, after the file
# made for that target has set RUNNER_TARGET, RUNNER_EXECUTABLE,
# RUNNER_SETTINGS_FILE, RUNNER_TESTS_FILE, RUNNER_DISCOVERY_MODE,
# RUNNER_LIST_SCRIPT and RUNNER_CMAKE_COMMAND. Includes the target's tests;
# in PRE_TEST mode it first lists the cases again when the executable, the
# settings or the listing step are newer than the tests.
if(RUNNER_DISCOVERY_MODE STREQUAL "PRE_TEST" AND EXISTS "${RUNNER_EXECUTABLE}")
  if(NOT EXISTS "${RUNNER_TESTS_FILE}"
     OR "${RUNNER_EXECUTABLE}" IS_NEWER_THAN "${RUNNER_TESTS_FILE}"
     OR "${RUNNER_SETTINGS_FILE}" IS_NEWER_THAN "${RUNNER_TESTS_FILE}"
     OR "${RUNNER_LIST_SCRIPT}" IS_NEWER_THAN "${RUNNER_TESTS_FILE}")
    # A failed listing leaves a tests file whose one test says what failed.
    execute_process(
      COMMAND "${RUNNER_CMAKE_COMMAND}"
              -D "EXECUTABLE=${RUNNER_EXECUTABLE}"
              -D "SETTINGS_FILE=${RUNNER_SETTINGS_FILE}"
              -D "TESTS_FILE=${RUNNER_TESTS_FILE}"
              -P "${RUNNER_LIST_SCRIPT}"
      OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
if(EXISTS "${RUNNER_TESTS_FILE}")
  include("${RUNNER_TESTS_FILE}")
else()
  add_test("${RUNNER_TARGET}_NOT_BUILT" "${RUNNER_TARGET}_NOT_BUILT")
endif()
