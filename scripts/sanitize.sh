#!/usr/bin/env bash
# Builds everything with g++'s AddressSanitizer and UndefinedBehaviorSanitizer (-m32) into
# build-asan/ (or $QUON_ASAN_BUILD_DIR) and runs the whole test suite there. Any report
# stops the process that made it, so it fails the test. Extra arguments go to ctest.
#
# Tests are left out for what the instrumentation itself changes:
# - abi.exports_and_needed checks the release object's dynamic section; the instrumented
#   object needs the sanitizer runtimes and has their module constructors;
# - RtStartup.DescriptorLimitBelowThreeFallsBackToProbing starts a child with an open-file
#   limit of 2, too few for the sanitizer runtime to start;
# - StackOverflow.* check the library's overflow handler and its alternate stacks; the
#   address sanitizer installs its own SIGSEGV handler and alternate stack first, so it
#   reports the overflow itself and the alternate stack the test expects released is its;
# - ThreadExit.GuardKeyZeroIsReplacedAndFreedAgain checks the thread-local key numbers
#   the process is handed; under the sanitizer runtime the key 0 the library gives back is
#   not the next one handed out (it reads "next 2", not "next 0");
# - install.package_builds_outside_programs (and its clang 14 twin), debug.gdb_printers
#   and examples.newcomer_programs build programs outside the tree with plain flags
#   against the installed (here instrumented) object, which then refuses to start without
#   the sanitizer runtime loaded first;
# - Spawn.ThousandThreadsLeaveNoMappingsOrDescriptorsBehind counts the process's mappings
#   before and after 1,000 threads; the sanitizer runtime maps regions of its own for the
#   threads it has seen (their allocator caches and records) and keeps them.
# Leaks that are expected are listed, with the reason, in tests/sanitize/lsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_ASAN_BUILD_DIR:-$root/build-asan}

bash "$root/scripts/install-deps.sh" sanitize
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUON_SANITIZE=ON -DQUON_BUILD_BENCHMARKS=OFF \
    -DQUON_FUZZ_SMOKE=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"

# Locals stay on the real stack (no detect_stack_use_after_return): the personality tests
# compare unwinder frame addresses with the address of a local.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(bash "$root/scripts/jobs.sh")" --timeout 300 \
  -E '^(abi\.exports_and_needed|RtStartup\.DescriptorLimitBelowThreeFallsBackToProbing|StackOverflow\..*|ThreadExit\.GuardKeyZeroIsReplacedAndFreedAgain|install\.package_builds_outside_programs(_clang14)?|debug\.gdb_printers|examples\.newcomer_programs|Spawn\.ThousandThreadsLeaveNoMappingsOrDescriptorsBehind)$' "$@"
