#!/usr/bin/env bash
# Race checks for the synchronisation built from atomics (the futex `Once`, the interim
# spinning locks). The 32-bit target has no ThreadSanitizer, so there are two runs:
#
# 1. The `Once` core (library/std/sys/sync/once/futex.cpp, unchanged) built for x86-64 with
#    ThreadSanitizer beside the stress scenarios of tests/races/once_stress.cpp (host
#    stand-ins for the i686-only vocabulary headers: tests/races/host/).
# 2. The i386 unit tests under valgrind's DRD, in a build whose locks and one-time cells
#    announce their release and acquire points (-DQUON_RACE_ANNOTATIONS=ON,
#    std/sys/sync/annotate.h). Death tests are left out: their children end in an abort.
#
#   scripts/races.sh [stress-rounds]     # default 2000
#
# Builds into build-races/ (or $QUON_RACES_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_RACES_BUILD_DIR:-$root/build-races}
rounds=${1:-2000}

bash "$root/scripts/install-deps.sh" races
mkdir -p "$build"

echo "races: Once core, x86-64, ThreadSanitizer ($rounds rounds)"
g++ -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra \
  -I"$root/tests/races/host" -I"$root/library" \
  "$root/tests/races/once_stress.cpp" "$root/tests/races/host_futex.cpp" \
  "$root/library/std/sys/sync/once/futex.cpp" -o "$build/once_stress_tsan"
TSAN_OPTIONS=halt_on_error=1:exitcode=66 "$build/once_stress_tsan" "$rounds"

echo "races: i386 unit tests under DRD"
if [[ ! -f "$build/i386/build.ninja" ]]; then
  cmake -S "$root" -B "$build/i386" -G Ninja -DQUON_RACE_ANNOTATIONS=ON \
    -DQUON_BUILD_BENCHMARKS=OFF -DQUON_BUILD_EXAMPLES=OFF -DQUON_FUZZ_SMOKE=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
fi
cmake --build "$build/i386" --target quon_unit_tests
valgrind -q --tool=drd --error-exitcode=98 --soname-synonyms=somalloc=nouserintercepts \
  "$build/i386/tests/quon_unit_tests" --gtest_brief=1 --gtest_filter='-*DeathTest*'
echo "races: clean"
