#!/usr/bin/env bash
# Race checks for the synchronisation built from atomics: the futex `Once`, `Mutex`,
# `RwLock`, `Condvar` and the thread parker. The 32-bit target has no ThreadSanitizer, so
# there are two kinds of run:
#
# 1. The cores (library/std/sys/sync/{once,mutex,rwlock,condvar}/futex.cpp and
#    thread_parking/futex.h, unchanged) built for x86-64 with ThreadSanitizer beside the
#    stress scenarios of tests/races/once_stress.cpp and tests/races/locks_stress.cpp,
#    against host stand-ins for the i686-only vocabulary headers (tests/races/host/) and
#    the futex calls (tests/races/host_futex.cpp). Each scenario is its own part.
# 2. The i386 unit tests under valgrind's DRD, in a build whose locks, parker and one-time
#    cells announce their release and acquire points (-DQUON_RACE_ANNOTATIONS=ON,
#    std/sys/sync/annotate.h). Stack variables are checked too (--check-stack-var=yes):
#    the stress tests keep their shared data there, and without it DRD would also keep a
#    lock's annotation alive after its frame is gone and trip over the next object at that
#    address. Left out: death tests (their children end in an abort), and two tests for
#    what valgrind changes (see scripts/valgrind.sh): Copy.KernelFacilitiesRefusedBySandbox...
#    (valgrind answers a call on an invalid descriptor itself, so the probe cannot see the
#    sandbox) and FeatureCache.DetectsWhatTheKernelLists (valgrind's virtual processor); and
#    FeatureCache.ConcurrentFirstUse, whose threads store the same relaxed cache words at
#    once: atomics that order nothing, in the processor-feature layer, which sits below
#    the annotations and cannot mark them, so DRD reads them as plain racing stores.
#
#   scripts/races.sh [stress-rounds]     # default 2000 for the Once, ten times that per lock
#   QUON_RACES_DRD_FILTER='LockStress.*:Park.*' scripts/races.sh   # a part of the DRD run
#
# Prints "pass" or "FAIL" per part and a summary; exits non-zero if any part failed.
# Builds into build-races/ (or $QUON_RACES_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_RACES_BUILD_DIR:-$root/build-races}
rounds=${1:-2000}
lock_rounds=$((rounds * 10))

bash "$root/scripts/install-deps.sh" races
mkdir -p "$build"

passed=() failed=()
# part NAME COMMAND...: runs one part, its output kept in $build/NAME.log.
part() {
  local name=$1
  shift
  if "$@" >"$build/$name.log" 2>&1; then
    passed+=("$name")
    echo "races: $name: pass ($(tail -n 1 "$build/$name.log"))"
  else
    local status=$?
    failed+=("$name")
    echo "races: $name: FAIL (exit $status); the end of $build/$name.log:"
    tail -n 40 "$build/$name.log" | sed 's/^/  /'
  fi
}

tsan=(g++ -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra
      -I"$root/tests/races/host" -I"$root/library")
sync=$root/library/std/sys/sync
echo "races: building the x86-64 ThreadSanitizer programs"
"${tsan[@]}" "$root/tests/races/once_stress.cpp" "$root/tests/races/host_futex.cpp" \
  "$sync/once/futex.cpp" -o "$build/once_stress_tsan"
"${tsan[@]}" "$root/tests/races/locks_stress.cpp" "$root/tests/races/host_futex.cpp" \
  "$sync/mutex/futex.cpp" "$sync/rwlock/futex.cpp" "$sync/condvar/futex.cpp" \
  -o "$build/locks_stress_tsan"

# A report ends the program with status 66, whatever the scenario's own checks said.
export TSAN_OPTIONS=halt_on_error=1:exitcode=66
part tsan.once "$build/once_stress_tsan" "$rounds"
for scenario in mutex rwlock condvar-queue condvar-ping-pong park; do
  part "tsan.$scenario" "$build/locks_stress_tsan" "$scenario" "$lock_rounds"
done

echo "races: building the i386 unit tests with the annotations"
if [[ ! -f "$build/i386/build.ninja" ]]; then
  cmake -S "$root" -B "$build/i386" -G Ninja -DQUON_RACE_ANNOTATIONS=ON \
    -DQUON_BUILD_BENCHMARKS=OFF -DQUON_BUILD_EXAMPLES=OFF -DQUON_FUZZ_SMOKE=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
fi
cmake --build "$build/i386" --target quon_unit_tests >"$build/i386-build.log" 2>&1 ||
  { cat "$build/i386-build.log"; exit 1; }
part drd.unit-tests valgrind -q --tool=drd --check-stack-var=yes --error-exitcode=98 \
  --soname-synonyms=somalloc=nouserintercepts \
  "$build/i386/tests/quon_unit_tests" --gtest_brief=1 \
  --gtest_filter="${QUON_RACES_DRD_FILTER:-*}:-*DeathTest*:Copy.KernelFacilitiesRefusedBySandboxAreProbedOnceAndFallenBackFrom:FeatureCache.DetectsWhatTheKernelLists:FeatureCache.ConcurrentFirstUse"

echo "races: ${#passed[@]} parts passed, ${#failed[@]} failed${failed:+: ${failed[*]}}"
[[ ${#failed[@]} -eq 0 ]]
