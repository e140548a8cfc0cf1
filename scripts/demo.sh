#!/usr/bin/env bash
# Builds the library and runs each example program, showing its output (both streams, as
# a terminal shows them) and exit status.
#
#   scripts/demo.sh [--no-build] [program...]
#
# --no-build runs what the build folder holds; naming programs runs only those, in the
# order given. QUON_DEMO_RUNNER, when set, is put in front of each program (a memory
# checker, say: scripts/valgrind.sh uses it).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
build_first=1
if [[ ${1:-} == --no-build ]]; then
  build_first=0
  shift
fi
[[ $build_first -eq 0 ]] || bash "$root/scripts/build.sh" || exit 1
read -ra runner <<<"${QUON_DEMO_RUNNER:-}"

programs=("$@")
if [[ ${#programs[@]} -eq 0 ]]; then
  for prog in "$build"/examples/*; do
    [[ -f "$prog" && -x "$prog" ]] && programs+=("$(basename "$prog")")
  done
fi
for name in "${programs[@]}"; do
  prog=$build/examples/$name
  [[ -x "$prog" ]] || { echo "demo: no program $prog"; exit 1; }
  echo "=== $name"
  # The programs that read input, arguments or variables get a sample; the rest read
  # nothing.
  case $name in
    word_count) "${runner[@]}" "$prog" <"$root/examples/word_count.cpp" ;;
    sum_args) "${runner[@]}" "$prog" 40 2 </dev/null ;;
    tour2_panic) QUON_BACKTRACE=1 "${runner[@]}" "$prog" </dev/null ;;
    tour8_env) TOUR_GREETING=Welcome "${runner[@]}" "$prog" alpha "two words" </dev/null ;;
    *) "${runner[@]}" "$prog" </dev/null ;;
  esac 2>&1
  echo "--- exit status $?"
done
