#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, ASan and UBSan, and runs each for a
# bounded time, one after the other. Prints one line per target: executions, findings and
# the size of its working corpus; exits non-zero when any target found something.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]     # default 60 s, every target
#
# The build goes to build-fuzz/ (or $QUON_FUZZ_BUILD_DIR). Each target starts from its
# committed seeds (fuzz/corpus/<target>/, never written to) and the working corpus of
# earlier runs (<build>/corpus/<target>/), so long local runs build on each other.
# Findings (the crashing input, as libFuzzer writes it) go to <build>/findings/<target>/;
# rerun one with `<build>/fuzz/<target> <file>`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true

bash "$root/scripts/install-deps.sh" fuzz
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUON_FUZZ=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-clang.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
fi
cmake --build "$build"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for src in "$root"/fuzz/targets/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

failed=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/$t"
  [[ -x "$bin" ]] || { echo "fuzz: no target '$t'" >&2; exit 2; }
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  before=$(find "$findings" -type f | wc -l)
  status=0
  "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=3072 \
    -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  after=$(find "$findings" -type f | wc -l)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [[ -n "$runs" ]] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  found=$((after - before))
  if [[ $status -ne 0 && $found -eq 0 ]]; then found=1; fi
  printf 'fuzz: %-12s %4ss  %12s executions  %d findings  corpus %d inputs\n' \
    "$t" "$seconds" "${runs:-?}" "$found" "$(find "$work" -type f | wc -l)"
  if [[ $found -ne 0 ]]; then
    failed=1
    echo "fuzz: $t: see $log; inputs in $findings" >&2
    grep -m3 -E 'ERROR|runtime error|panicked|differs|fmt_|eh_table:|unicode:|sink:' "$log" >&2 || true
  fi
done
exit $failed
