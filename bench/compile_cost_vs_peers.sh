#!/usr/bin/env bash
# The compile cost of a test file written for the runner against the same
# file written for GoogleTest, Catch2 and doctest: two kinds of file, one case
# with one check, and 100 cases of 10 equality checks each (on ints and on
# strings), generated into a temporary folder. Every file is compiled alone
# with the same compiler and flags (-std=c++20 -O2 -c), each framework used
# through its header only (GoogleTest's gtest/gtest.h, Catch2's test macros,
# doctest's doctest/doctest.h without its implementation; no main, no link).
# Each pair compiles the runner's file and then the peer's back to back; the
# figures are the medians over the pairs of the compiler's CPU time (user +
# system), and the ratio of the runner's median to the peer's.
#
#   bench/compile_cost_vs_peers.sh [--pairs N] [--compiler CXX]
#
# Defaults: 5 pairs, g++. Prints one line per pair and then the medians;
# exits non-zero if a file fails to compile.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs=5
compiler=g++
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs="$2"; shift 2 ;;
    --compiler) compiler="$2"; shift 2 ;;
    *) echo "usage: $0 [--pairs N] [--compiler CXX]" >&2; exit 2 ;;
  esac
done

"$root/scripts/ensure-deps" --all
# Catch2 3 has a header of test macros alone; Catch2 2 is one header.
if [ -f /usr/include/catch2/catch_test_macros.hpp ]; then
  catch2_header=catch2/catch_test_macros.hpp
elif [ -f /usr/include/catch2/catch.hpp ]; then
  catch2_header=catch2/catch.hpp
else
  echo "no Catch2 header in /usr/include/catch2" >&2
  exit 1
fi
[ -f /usr/include/doctest/doctest.h ] || { echo "no doctest header in /usr/include/doctest" >&2; exit 1; }
[ -f /usr/include/gtest/gtest.h ] || { echo "no GoogleTest header in /usr/include/gtest" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The runner's headers as a consumer's build sees them: the source tree's
# public headers and the version header that configuring makes from its
# template, here with the project's version.
version="$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
IFS=. read -r major minor patch <<<"$version"
mkdir -p "$work/include/runner"
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/" -e "s/@PROJECT_VERSION_MINOR@/$minor/" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/" -e "s/@PROJECT_VERSION@/$version/" \
    "$root/runner/version.hpp.in" >"$work/include/runner/version.hpp"
for header in "$root"/runner/*.hpp; do ln -s "$header" "$work/include/runner/"; done

flags=(-std=c++20 -O2 -c)
peers=(gtest catch2 doctest)

# usage: write_files
# Writes <framework>_one.cpp and <framework>_many.cpp for the runner and
# each peer: the same cases and checks in each framework's own words.
write_files() {
  {
    echo '#include "runner/declare.hpp"'
    echo 'RUNNER_CASE(one_case) { runner::check(1 + 1 == 2, "1 + 1 is not 2"); }'
  } >"$work/runner_one.cpp"
  {
    echo '#include <gtest/gtest.h>'
    echo 'TEST(One, one_case) { EXPECT_TRUE(1 + 1 == 2) << "1 + 1 is not 2"; }'
  } >"$work/gtest_one.cpp"
  {
    echo "#include <$catch2_header>"
    echo 'TEST_CASE("one_case") { CHECK(1 + 1 == 2); }'
  } >"$work/catch2_one.cpp"
  {
    echo '#include <doctest/doctest.h>'
    echo 'TEST_CASE("one_case") { CHECK(1 + 1 == 2); }'
  } >"$work/doctest_one.cpp"

  local framework
  for framework in runner "${peers[@]}"; do
    local file="$work/${framework}_many.cpp"
    case "$framework" in
      runner) printf '#include <string>\n\n#include "runner/checks.hpp"\n#include "runner/declare.hpp"\n' ;;
      gtest) printf '#include <string>\n\n#include <gtest/gtest.h>\n' ;;
      catch2) printf '#include <string>\n\n#include <%s>\n' "$catch2_header" ;;
      doctest) printf '#include <string>\n\n#include <doctest/doctest.h>\n' ;;
    esac >"$file"
    local i j left right
    for ((i = 0; i < 100; i++)); do
      case "$framework" in
        runner) printf '\nRUNNER_CASE(case_%03d) {\n' "$i" ;;
        gtest) printf '\nTEST(Many, case_%03d) {\n' "$i" ;;
        *) printf '\nTEST_CASE("case_%03d") {\n' "$i" ;;
      esac >>"$file"
      printf '  const int number = %d;\n  const std::string word = "word_%d";\n' "$i" "$i" >>"$file"
      for ((j = 0; j < 10; j++)); do
        if ((j % 2 == 0)); then
          left="number * $j + $j"
          right="$((i * j + j))"
        else
          left="word + \"_$j\""
          right="\"word_${i}_$j\""
        fi
        case "$framework" in
          runner) printf '  runner::check_eq(%s, %s);\n' "$left" "$right" ;;
          gtest) printf '  EXPECT_EQ(%s, %s);\n' "$left" "$right" ;;
          *) printf '  CHECK(%s == %s);\n' "$left" "$right" ;;
        esac >>"$file"
      done
      echo '}' >>"$file"
    done
  done
}

# usage: compile <framework> <kind> <peer>
# Compiles <framework>_<kind>.cpp and appends the compiler's CPU seconds
# (user + system, as the shell's getrusage of its children gives them) to
# $work/<kind>.<peer>.<framework>.times, the pair it belongs to; prints them.
compile() {
  local framework="$1" kind="$2" peer="$3"
  local includes=()
  [ "$framework" = runner ] && includes=(-I "$work/include")
  local user sys cpu
  local TIMEFORMAT='%3U %3S'
  { time "$compiler" "${flags[@]}" "${includes[@]}" "$work/${framework}_$kind.cpp" -o "$work/out.o" \
      2>"$work/compile.log"; } 2>"$work/time" || { cat "$work/compile.log" >&2; return 1; }
  read -r user sys <"$work/time"
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')"
  echo "$cpu" >>"$work/$kind.$peer.$framework.times"
  printf '%s' "$cpu"
}

# usage: median <file>
median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

write_files
echo "compile cost: $pairs pairs, $compiler $("$compiler" -dumpfullversion) ${flags[*]}, Catch2 header $catch2_header, load $(cut -d' ' -f1-3 /proc/loadavg)"
kinds=(one many)
for ((pair = 1; pair <= pairs; pair++)); do
  echo "--- pair $pair"
  for kind in "${kinds[@]}"; do
    for peer in "${peers[@]}"; do
      runner_cpu="$(compile runner "$kind" "$peer")"
      peer_cpu="$(compile "$peer" "$kind" "$peer")"
      printf '%-5s runner %7s s  %-8s %7s s\n' "$kind" "$runner_cpu" "$peer" "$peer_cpu"
    done
  done
done

echo "--- median CPU of $pairs pairs (load now $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-5s %-8s %9s %9s %12s\n' file peer "runner s" "peer s" runner/peer
for kind in "${kinds[@]}"; do
  for peer in "${peers[@]}"; do
    runner_median="$(median "$work/$kind.$peer.runner.times")"
    peer_median="$(median "$work/$kind.$peer.$peer.times")"
    printf '%-5s %-8s %9s %9s %12s\n' "$kind" "$peer" "$runner_median" "$peer_median" \
      "$(awk -v r="$runner_median" -v p="$peer_median" 'BEGIN { printf "%.2f", r / p }')"
  done
done
