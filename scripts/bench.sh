#!/usr/bin/env bash
# Builds and runs every benchmark; each reports the library beside its peer. The start-up
# benchmark times whole processes (bench/startup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
for b in "$build"/bench/*_bench; do
  echo "=== $(basename "$b")"
  "$b" "$@"
done
echo "=== startup"
bash "$root/bench/startup.sh" "$build"
