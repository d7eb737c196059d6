# runner_discover_cases(<target>
#                       [TEST_PREFIX <prefix>]
#                       [EXTRA_ARGS <argument>...]
#                       [WORKING_DIRECTORY <directory>]
#                       [PROPERTIES <name> <value>...]
#                       [DISCOVERY_TIMEOUT <seconds>])
#
# Registers every case of the runner executable <target> as a CTest test of
# its own. Each time <target> is built, a step after the link lists its cases
# (`--list --format terse`, and `--list --format terse --ignored` for the
# ignored ones) and writes the tests, which CTest reads when it starts:
#
# - the test <prefix><case name> runs `<target> <extra args> --exact -- <name>`
#   in <directory> (default: the current binary directory), so only that case
#   runs, and passes when the runner exits with 0;
# - an ignored case's test is DISABLED, which CTest reports as not run;
# - PROPERTIES are set on every test (for instance ENVIRONMENT or LABELS).
#
# Until <target> is built CTest shows one failing test, <target>_NOT_BUILT.
# The listing must finish within DISCOVERY_TIMEOUT seconds (default 60).

function(runner_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "runner_discover_cases: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()

  # The settings reach the listing step through a file. Every value is
  # written as a bracket argument, so any text (spaces, quotes, semicolons)
  # arrives unchanged; the arguments and properties arrive as the text that
  # the test lines carry.
  set(extra_text "")
  set(properties_text "")
  foreach(value IN LISTS arg_EXTRA_ARGS)
    string(APPEND extra_text " [==[${value}]==]")
  endforeach()
  foreach(value IN LISTS arg_PROPERTIES)
    string(APPEND properties_text " [==[${value}]==]")
  endforeach()
  foreach(value IN LISTS arg_EXTRA_ARGS arg_PROPERTIES ITEMS "${arg_TEST_PREFIX}" "${arg_WORKING_DIRECTORY}")
    if(value MATCHES "]===?]")
      message(FATAL_ERROR "runner_discover_cases: an argument holds a closing bracket of level 2 or 3: ${value}")
    endif()
  endforeach()
  string(CONCAT settings
    "set(TEST_PREFIX [==[${arg_TEST_PREFIX}]==])\n"
    "set(WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==])\n"
    "set(DISCOVERY_TIMEOUT [==[${arg_DISCOVERY_TIMEOUT}]==])\n"
    "set(EXTRA_ARGS_TEXT [===[${extra_text}]===])\n"
    "set(PROPERTIES_TEXT [===[${properties_text}]===])\n")

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_cases")
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(tests_file "${base}_tests-$<CONFIG>.cmake")
    set(included_file "${base}_tests-\${CTEST_CONFIGURATION_TYPE}.cmake")
  else()
    set(tests_file "${base}_tests.cmake")
    set(included_file "${tests_file}")
  endif()
  file(WRITE "${base}_settings.cmake" "${settings}")
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${included_file}\")\n"
    "  include(\"${included_file}\")\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")

  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "SETTINGS_FILE=${base}_settings.cmake"
            -D "TESTS_FILE=${tests_file}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerDiscoverCasesList.cmake"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
