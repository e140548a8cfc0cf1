#!/usr/bin/env bash
# Builds the library and runs each example program, showing its output and exit status.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" || exit 1
for prog in "$build"/examples/*; do
  [[ -f "$prog" && -x "$prog" ]] || continue
  name=$(basename "$prog")
  echo "=== $name"
  # The programs that read input or arguments get a sample; the rest read nothing.
  case $name in
    word_count) "$prog" <"$root/examples/word_count.cpp" ;;
    sum_args) "$prog" 40 2 </dev/null ;;
    *) "$prog" </dev/null ;;
  esac
  echo "--- exit status $?"
done
