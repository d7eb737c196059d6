# Run by the step that runner_discover_cases adds after a build, in script
# mode: lists the cases of EXECUTABLE and writes TESTS_FILE, which registers
# each case as a CTest test. SETTINGS_FILE holds the function's arguments.
cmake_minimum_required(VERSION 3.25)
include("${SETTINGS_FILE}")

# The terse listing of EXECUTABLE with the given extra options: one
# "<name>: test" or "<name>: benchmark" line per case.
function(runner_list_cases out)
  execute_process(
    COMMAND "${EXECUTABLE}" --list --format terse ${ARGN}
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    TIMEOUT "${DISCOVERY_TIMEOUT}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "Listing the cases of ${EXECUTABLE} failed (${status}):\n${errors}")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

runner_list_cases(all_cases)
runner_list_cases(ignored_cases --ignored)

# Lines are taken one by one with string operations rather than as a CMake
# list, so names holding semicolons or brackets stay whole.
set(tests "# Written by runner_discover_cases from the listing of ${EXECUTABLE}.\n")
set(rest "${all_cases}")
while(NOT rest STREQUAL "")
  string(FIND "${rest}" "\n" line_end)
  if(line_end EQUAL -1)
    message(FATAL_ERROR "The listing of ${EXECUTABLE} ends without a line break: '${rest}'")
  endif()
  string(SUBSTRING "${rest}" 0 ${line_end} line)
  math(EXPR next "${line_end} + 1")
  string(SUBSTRING "${rest}" ${next} -1 rest)

  if(line MATCHES ": test$")
    string(LENGTH "${line}" length)
    math(EXPR length "${length} - 6")
  elseif(line MATCHES ": benchmark$")
    string(LENGTH "${line}" length)
    math(EXPR length "${length} - 11")
  else()
    message(FATAL_ERROR "Unexpected line in the listing of ${EXECUTABLE}: '${line}'")
  endif()
  string(SUBSTRING "${line}" 0 ${length} name)
  if(name MATCHES "]==]")
    message(FATAL_ERROR "The case name '${name}' cannot be written as a CTest test name")
  endif()

  set(test "[==[${TEST_PREFIX}${name}]==]")
  string(APPEND tests "add_test(${test} [==[${EXECUTABLE}]==]${EXTRA_ARGS_TEXT} --exact -- [==[${name}]==])\n")
  string(APPEND tests "set_tests_properties(${test} PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
  if(NOT PROPERTIES_TEXT STREQUAL "")
    string(APPEND tests "set_tests_properties(${test} PROPERTIES${PROPERTIES_TEXT})\n")
  endif()
  # An ignored case has the same line in the listing of the ignored cases.
  string(FIND "\n${ignored_cases}" "\n${line}\n" ignored_at)
  if(NOT ignored_at EQUAL -1)
    string(APPEND tests "set_tests_properties(${test} PROPERTIES DISABLED TRUE)\n")
  endif()
endwhile()

file(WRITE "${TESTS_FILE}" "${tests}")
