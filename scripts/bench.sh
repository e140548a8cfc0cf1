#!/usr/bin/env bash
# Builds and runs every benchmark; each reports the library beside its peer. The start-up
# benchmark times whole processes (bench/startup.sh). The whole output is kept in
# build/bench/bench.log; last, its ratio lines become build/bench/report.md (every ratio
# with its goal from bench/goals.tsv, met or missed) and build/bench/ratios.svg (the chart).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
log=$build/bench/bench.log
run_all() {
  for b in "$build"/bench/*_bench; do
    echo "=== $(basename "$b")"
    "$b" "$@"
  done
  echo "=== startup"
  bash "$root/bench/startup.sh" "$build"
}
run_all "$@" 2>&1 | tee "$log"
toolchain=$root/cmake/i686-linux-gnu.cmake
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER \([^)]*\))/\1/p' "$toolchain")
flags=$(sed -n 's/^set(CMAKE_CXX_FLAGS_INIT "\([^"]*\)")/\1/p' "$toolchain")
python3 "$root/tools/bench/report.py" "$log" --goals "$root/bench/goals.tsv" --out "$build/bench" \
  --compiler "$("${cxx:-g++}" --version | head -n 1), $flags"
