# Run in script mode by the listing step of runner_discover_cases: lists the
# cases of EXECUTABLE and writes TESTS_FILE, which registers each case as a
# CTest test. SETTINGS_FILE holds the function's arguments. When the listing
# fails, TESTS_FILE gets one failing test that says why, and the script fails.
cmake_minimum_required(VERSION 3.25)
include("${SETTINGS_FILE}")

# `text` as a bracket argument, of a level that its text does not close.
function(runner_bracket out text)
  set(level "==")
  while(text MATCHES "]${level}]")
    string(APPEND level "=")
  endwhile()
  set(${out} "[${level}[${text}]${level}]" PARENT_SCOPE)
endfunction()

# Replaces the tests with one that fails showing `reason`, and stops.
function(runner_discovery_failed reason)
  runner_bracket(test "${TARGET}_DISCOVERY_FAILED")
  runner_bracket(command "${CMAKE_COMMAND}")
  runner_bracket(text "${reason}")
  # `cmake -E echo` prints the reason and succeeds, which WILL_FAIL turns
  # into a failure.
  file(WRITE "${TESTS_FILE}" "add_test(${test} ${command} -E echo ${text})\n"
                             "set_tests_properties(${test} PROPERTIES WILL_FAIL TRUE)\n")
  message(FATAL_ERROR "${reason}")
endfunction()

# The terse listing of EXECUTABLE with the given extra options, one
# "<name>: test" or "<name>: benchmark" line per case.
function(runner_list_cases out)
  set(command "${EXECUTABLE}" --list --format terse ${ARGN})
  if(DISCOVERY_ENVIRONMENT)
    set(command "${CMAKE_COMMAND}" -E env ${DISCOVERY_ENVIRONMENT} ${command})
  endif()
  execute_process(
    COMMAND ${command}
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    TIMEOUT "${DISCOVERY_TIMEOUT}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    string(STRIP "${errors}" errors)
    runner_discovery_failed("Listing the cases of ${EXECUTABLE} failed (${status}): ${errors}")
  endif()
  if(NOT listing STREQUAL "" AND NOT listing MATCHES "\n$")
    runner_discovery_failed("The listing of ${EXECUTABLE} ends without a line break")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# The listing as a CMake list of its lines, taken in one pass. Every
# character that a list treats specially (; [ ] \) is first written as a
# two-character code starting with %, and % itself as %p, so that names
# holding them stay whole; runner_decode undoes it for one line.
macro(runner_encode_lines var)
  string(REGEX REPLACE "\n$" "" ${var} "${${var}}")
  string(REPLACE "%" "%p" ${var} "${${var}}")
  string(REPLACE ";" "%s" ${var} "${${var}}")
  string(REPLACE "[" "%o" ${var} "${${var}}")
  string(REPLACE "]" "%c" ${var} "${${var}}")
  string(REPLACE "\\" "%b" ${var} "${${var}}")
  string(REPLACE "\n" ";" ${var} "${${var}}")
endmacro()

macro(runner_decode var)
  if(${var} MATCHES "%")
    string(REPLACE "%s" ";" ${var} "${${var}}")
    string(REPLACE "%o" "[" ${var} "${${var}}")
    string(REPLACE "%c" "]" ${var} "${${var}}")
    string(REPLACE "%b" "\\" ${var} "${${var}}")
    string(REPLACE "%p" "%" ${var} "${${var}}")
  endif()
endmacro()

runner_list_cases(all_cases)
runner_list_cases(ignored_cases --ignored)
runner_encode_lines(all_cases)
runner_encode_lines(ignored_cases)

# The ignored lines as variables, looked up by name for each case.
foreach(line IN LISTS ignored_cases)
  set("ignored:${line}" TRUE)
endforeach()

# The tests are written in blocks: appending to one long text would copy it
# whole each time.
set(new_file "${TESTS_FILE}.new")
runner_bracket(executable "${EXECUTABLE}")
runner_bracket(directory "${WORKING_DIRECTORY}")
file(WRITE "${new_file}" "# Written by runner_discover_cases from the listing of ${EXECUTABLE}.\n")
# A case past its time limit is ended with SIGTERM where CTest can say so,
# so that the runner ends its programs and removes its folders; SIGKILL
# follows if it is still there after the grace period.
set(gentle_timeout "")
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.27)
  set(gentle_timeout " TIMEOUT_SIGNAL_NAME SIGTERM TIMEOUT_SIGNAL_GRACE_PERIOD 3")
endif()
set(block "")
set(block_size 0)
foreach(line IN LISTS all_cases)
  if(NOT line MATCHES "^(.*): (test|benchmark)$")
    runner_decode(line)
    string(CONCAT reason "Unexpected line in the listing of ${EXECUTABLE}: '${line}'. While it lists its "
      "cases (--list --format terse), the executable must write nothing but the listing to standard output: "
      "this line came from elsewhere (its own main, or code that runs before the runner lists). Write such "
      "output to standard error, or nothing when the executable lists its cases.")
    runner_discovery_failed("${reason}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  # Most names hold none of the characters that need care (the prefix is
  # known not to close a bracket argument), and take the quick way.
  if(name MATCHES "[]%=]")
    runner_decode(name)
    runner_bracket(test "${TEST_PREFIX}${name}")
    runner_bracket(argument "${name}")
  else()
    set(test "[==[${TEST_PREFIX}${name}]==]")
    set(argument "[==[${name}]==]")
  endif()
  string(APPEND block "add_test(${test} ${executable}${EXTRA_ARGS_TEXT} --exact -- ${argument})\n"
                      "set_tests_properties(${test} PROPERTIES WORKING_DIRECTORY ${directory}${gentle_timeout}${PROPERTIES_TEXT}")
  # An ignored case has the same line in the listing of the ignored cases.
  if(DEFINED "ignored:${line}")
    string(APPEND block " DISABLED TRUE")
  endif()
  string(APPEND block ")\n")
  math(EXPR block_size "${block_size} + 1")
  if(block_size EQUAL 100)
    file(APPEND "${new_file}" "${block}")
    set(block "")
    set(block_size 0)
  endif()
endforeach()
file(APPEND "${new_file}" "${block}")
file(RENAME "${new_file}" "${TESTS_FILE}")
