#!/usr/bin/env bash
# Time of the discovery step that runner_discover_cases adds after a build:
# listing the cases of an executable and writing one CTest test per case.
# Builds bench/trivial_cases.cpp (optimised) in a small project that adds the
# runner's source tree, then, for each count, runs the discovery script over
# that program with TRIVIAL_CASE_COUNT cases and prints its wall time next to
# the time of the bare listing.
#
#   bench/discovery_time.sh [--counts "10000 40000"] [--script FILE]
#
# --script times another discovery script with the same settings (for
# instance an older one, to compare). Exits non-zero if a step fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
counts="10000 40000"
script="$root/cmake/RunnerDiscoverCasesList.cmake"
while [ $# -gt 0 ]; do
  case "$1" in
    --counts) counts="$2"; shift 2 ;;
    --script) script="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    *) echo "usage: $0 [--counts \"N...\"] [--script FILE]" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(discovery_bench LANGUAGES CXX)
add_subdirectory([==[$root]==] runner)
enable_testing()
add_executable(trivial_cases [==[$root/bench/trivial_cases.cpp]==])
target_link_libraries(trivial_cases PRIVATE runner::runner)
runner_discover_cases(trivial_cases)
CMAKE
cmake -S "$work/project" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" --target trivial_cases >/dev/null

executable="$work/build/trivial_cases"
settings="$work/build/trivial_cases_runner_cases_settings.cmake"
echo "discovery of trivial_cases, $(basename "$script"), load $(cut -d' ' -f1-3 /proc/loadavg)"
for count in $counts; do
  export TRIVIAL_CASE_COUNT="$count"
  /usr/bin/time -f '%e' -o "$work/listing.time" "$executable" --list --format terse >/dev/null
  /usr/bin/time -f '%e' -o "$work/discovery.time" cmake -D "EXECUTABLE=$executable" -D "SETTINGS_FILE=$settings" \
    -D "TESTS_FILE=$work/tests.cmake" -P "$script"
  tests="$(grep -c '^add_test(' "$work/tests.cmake")"
  printf '%6d cases: discovery %7.2f s (listing alone %.2f s), %d tests written\n' \
    "$count" "$(cat "$work/discovery.time")" "$(cat "$work/listing.time")" "$tests"
done
