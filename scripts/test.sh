#!/usr/bin/env bash
# Builds everything and runs every test, the fuzz smoke run (fuzz.smoke) included, which
# needs clang: the fuzz group of install-deps.sh. Configure with -DQUON_FUZZ_SMOKE=OFF to
# leave it out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh" fuzz
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "$(bash "$root/scripts/jobs.sh")" --timeout 300
