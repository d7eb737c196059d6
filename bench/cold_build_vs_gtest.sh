#!/usr/bin/env bash
# Cold build of the runner library against a cold build of GoogleTest's
# library and main (gtest + gtest_main, from the sources that Debian's
# googletest package installs under /usr/src/googletest), both built the same
# way: Release, Ninja, the same compiler, a fresh build folder, no compiler
# cache. Each pair builds the runner and then GoogleTest back to back; the
# figures are the medians over the pairs of the build's wall time and CPU
# time (user + system of the build and every compiler it ran). Configuring is
# not timed.
#
#   bench/cold_build_vs_gtest.sh [--pairs N] [--jobs N] [--compiler CXX]
#
# Defaults: 3 pairs, 2 jobs, g++. Prints one line per build and then the
# medians; exits non-zero if a build fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs=3
jobs=2
compiler=g++
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --compiler) compiler="$2"; shift 2 ;;
    *) echo "usage: $0 [--pairs N] [--jobs N] [--compiler CXX]" >&2; exit 2 ;;
  esac
done

"$root/scripts/ensure-deps" --all
gtest_source=/usr/src/googletest
[ -f "$gtest_source/CMakeLists.txt" ] || { echo "no GoogleTest sources in $gtest_source" >&2; exit 1; }

# No compiler cache and no launcher: every object is compiled.
while IFS= read -r name; do unset "$name"; done < <(env | sed -n 's/^\(CCACHE_[A-Za-z0-9_]*\)=.*/\1/p')
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_COMPILER=$compiler"
        -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)

# usage: cold_build <name> <source> <targets> [cmake options...]
# Configures <source> in a fresh folder, builds <targets> (space-separated)
# under /usr/bin/time and appends "<wall> <cpu>" to $work/<name>.times.
cold_build() {
  local name="$1" source="$2" targets="$3"
  shift 3
  local dir="$work/$name"
  rm -rf "$dir"
  cmake -S "$source" -B "$dir" "${common[@]}" "$@" >/dev/null
  local target target_args=()
  for target in $targets; do target_args+=(--target "$target"); done
  /usr/bin/time -f '%e %U %S' -o "$work/time" cmake --build "$dir" -j "$jobs" "${target_args[@]}" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; return 1; }
  local wall user sys cpu
  read -r wall user sys <"$work/time"
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
  local units
  units="$(grep -c 'Building CXX object' "$work/$name.log" || true)"
  printf '%-7s wall %6.2f s  cpu %6.2f s  (%s translation units)\n' "$name" "$wall" "$cpu" "$units"
  echo "$wall $cpu" >>"$work/$name.times"
  rm -rf "$dir"
}

# usage: median <file> <column>
median() {
  sort -g -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) printf "%.2f", v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "cold builds: $pairs pairs, -j$jobs, $compiler $("$compiler" -dumpfullversion), load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((pair = 1; pair <= pairs; pair++)); do
  echo "--- pair $pair"
  cold_build runner "$root" golden_runner -DGOLDEN_KIVO_BUILD_TESTS=OFF -DGOLDEN_RUNNER_INSTALL=OFF
  cold_build gtest "$gtest_source" "gtest gtest_main" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=OFF
done

echo "--- median of $pairs pairs (load now $(cut -d' ' -f1-3 /proc/loadavg))"
for name in runner gtest; do
  printf '%-7s wall %6s s  cpu %6s s\n' "$name" "$(median "$work/$name.times" 1)" "$(median "$work/$name.times" 2)"
done
