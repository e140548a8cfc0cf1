#!/usr/bin/env bash
# Builds the library and runs each example program, showing its output and exit status.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" || exit 1
for prog in "$build"/examples/*; do
  [[ -f "$prog" && -x "$prog" ]] || continue
  echo "=== $(basename "$prog")"
  "$prog"
  echo "--- exit status $?"
done
