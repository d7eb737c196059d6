# runner_discover_cases(<target>
#                       [TEST_PREFIX <prefix>]
#                       [EXTRA_ARGS <argument>...]
#                       [WORKING_DIRECTORY <directory>]
#                       [PROPERTIES <name> <value>...]
#                       [DISCOVERY_TIMEOUT <seconds>]
#                       [DISCOVERY_MODE POST_BUILD|PRE_TEST]
#                       [DISCOVERY_ENVIRONMENT <name>=<value>...])
#
# Registers every case of the runner executable <target> as a CTest test of
# its own. A listing step lists its cases (`--list --format terse`, and
# `--list --format terse --ignored` for the ignored ones) and writes the
# tests, which CTest reads when it starts:
#
# - the test <prefix><case name> runs `<target> <extra args> --exact -- <name>`
#   in <directory> (default: the current binary directory), so only that case
#   runs, and passes when the runner exits with 0;
# - an ignored case's test is DISABLED, which CTest reports as not run;
# - PROPERTIES are set on every test (for instance ENVIRONMENT or LABELS).
#
# DISCOVERY_MODE POST_BUILD (the default) lists the cases each time <target>
# is linked; changing any argument here relinks <target>, so a plain rebuild
# applies it. PRE_TEST lists them when CTest starts, whenever <target> or the
# arguments changed since the last listing: the build never runs <target>
# (useful when it cannot run where it is built).
#
# The listing runs with the DISCOVERY_ENVIRONMENT variables set and must
# finish within DISCOVERY_TIMEOUT seconds (default 60). When it fails, a POST_BUILD
# build fails, and CTest shows one failing test, <target>_DISCOVERY_FAILED,
# whose output says what failed. Until <target> is built CTest shows one
# failing test, <target>_NOT_BUILT.
#
# runner_add_case_library(<name> [SHARED] SOURCES <source>...)
#
# A library of cases that keeps all of them, linking runner::runner:
# - by default an object library, whose object files go into whatever links
#   it directly (an executable, or a shared library), so that no
#   self-registering case is left out the way the linker leaves out the
#   object files of a static library that nothing references;
# - with SHARED a shared library, which an executable that links it keeps
#   loading even though nothing in it calls into the library (the linker's
#   --as-needed would otherwise drop it, and its cases with it).
# The cases register with the runner of the executable, whether the runner
# is a static or a shared library.

function(runner_add_case_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED" "" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "runner_add_case_library: usage: runner_add_case_library(<name> [SHARED] SOURCES <source>...)")
  endif()
  if(arg_SHARED)
    add_library(${name} SHARED ${arg_SOURCES})
    target_link_options(${name} INTERFACE "$<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<NOT:$<PLATFORM_ID:Darwin>>>:LINKER:--no-as-needed>")
  else()
    add_library(${name} OBJECT ${arg_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC runner::runner)
endfunction()

# Writes <path> with <content> unless it already holds exactly that, so that
# what depends on it is not rebuilt by a configure that changed nothing.
function(runner_write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

function(runner_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "TEST_PREFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;DISCOVERY_MODE" "EXTRA_ARGS;PROPERTIES;DISCOVERY_ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "runner_discover_cases: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_DISCOVERY_MODE)
    set(arg_DISCOVERY_MODE POST_BUILD)
  elseif(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "runner_discover_cases: DISCOVERY_MODE is POST_BUILD or PRE_TEST, not '${arg_DISCOVERY_MODE}'")
  endif()

  # The settings reach the listing step through a file. Every value is
  # written as a bracket argument, so any text (spaces, quotes, semicolons)
  # arrives unchanged; the arguments and properties arrive as the text that
  # the test lines carry, the environment as a list.
  set(extra_text "")
  set(properties_text "")
  set(environment_text "")
  foreach(value IN LISTS arg_EXTRA_ARGS)
    string(APPEND extra_text " [==[${value}]==]")
  endforeach()
  foreach(value IN LISTS arg_PROPERTIES)
    string(APPEND properties_text " [==[${value}]==]")
  endforeach()
  foreach(value IN LISTS arg_DISCOVERY_ENVIRONMENT)
    if(NOT value MATCHES "^[^=]+=")
      message(FATAL_ERROR "runner_discover_cases: DISCOVERY_ENVIRONMENT takes <name>=<value>, not '${value}'")
    endif()
    string(REPLACE ";" "\\;" value "${value}")
    string(APPEND environment_text " [==[${value}]==]")
  endforeach()
  foreach(value IN LISTS arg_EXTRA_ARGS arg_PROPERTIES arg_DISCOVERY_ENVIRONMENT
                ITEMS "${arg_TEST_PREFIX}" "${arg_WORKING_DIRECTORY}")
    if(value MATCHES "]===?]")
      message(FATAL_ERROR "runner_discover_cases: an argument holds a closing bracket of level 2 or 3: ${value}")
    endif()
  endforeach()
  string(CONCAT settings
    "set(TARGET [==[${target}]==])\n"
    "set(TEST_PREFIX [==[${arg_TEST_PREFIX}]==])\n"
    "set(WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==])\n"
    "set(DISCOVERY_TIMEOUT [==[${arg_DISCOVERY_TIMEOUT}]==])\n"
    "set(DISCOVERY_ENVIRONMENT${environment_text})\n"
    "set(EXTRA_ARGS_TEXT [===[${extra_text}]===])\n"
    "set(PROPERTIES_TEXT [===[${properties_text}]===])\n")

  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_cases")
  set(settings_file "${base}_settings.cmake")
  set(list_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerDiscoverCasesList.cmake")
  runner_write_if_changed("${settings_file}" "${settings}")

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(config_suffix "-$<CONFIG>")
  else()
    set(config_suffix "")
  endif()
  set(tests_file "${base}_tests${config_suffix}.cmake")

  # What CTest reads: the variables of this target for the configuration
  # under test, then the common part, which lists the cases when PRE_TEST
  # asks for it and includes the tests.
  file(GENERATE OUTPUT "${base}_include${config_suffix}.cmake" CONTENT
    "set(RUNNER_TARGET [==[${target}]==])
set(RUNNER_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(RUNNER_SETTINGS_FILE [==[${settings_file}]==])
set(RUNNER_TESTS_FILE [==[${tests_file}]==])
set(RUNNER_DISCOVERY_MODE [==[${arg_DISCOVERY_MODE}]==])
set(RUNNER_LIST_SCRIPT [==[${list_script}]==])
set(RUNNER_CMAKE_COMMAND [==[${CMAKE_COMMAND}]==])
include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerDiscoverCasesInclude.cmake]==])
")
  if(multi_config)
    runner_write_if_changed("${base}_include.cmake" "include(\"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")

  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET ${target} POST_BUILD
      BYPRODUCTS "${tests_file}"
      COMMAND "${CMAKE_COMMAND}"
              -D "EXECUTABLE=$<TARGET_FILE:${target}>"
              -D "SETTINGS_FILE=${settings_file}"
              -D "TESTS_FILE=${tests_file}"
              -P "${list_script}"
      VERBATIM)
    # The tests depend on the settings and on the listing step as much as on
    # the executable: a change to either relinks it, which lists it again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${settings_file}" "${list_script}")
  endif()
endfunction()
