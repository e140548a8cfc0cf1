#!/usr/bin/env bash
# Runs the unit tests, the process tests and the demo (scripts/demo.sh: the example and
# tour programs) under valgrind's memcheck: no errors and no definite leaks, in the test
# binaries, in every program the process tests start and in every example program.
# Uses the normal build (build/ or $QUON_BUILD_DIR); logs go to <build>/valgrind/.
#
#   scripts/valgrind.sh [gtest filter]
#
# - The allocator spy of the tests is the executables' own malloc; memcheck is told to leave
#   it in place (somalloc=nouserintercepts), so it forwards to the allocator memcheck
#   replaced and both see every call.
# - Processes that end by a signal are checked for memory errors, not for leaks.
# - Forked children (death tests, start-up tests) stay under memcheck, each with its log.
# - Tests are left out for what valgrind itself changes:
#   - process: RtStartup.DescriptorLimitBelowThreeFallsBackToProbing starts a program with
#     an open-file limit of 2, too few for valgrind; RtStartup.ClosedStandardDescriptorsAreReopenedOnDevNull
#     reports which standard descriptors share one open file, and valgrind's own
#     descriptors change what start-up finds; StackOverflow.* run their programs with a
#     1 MiB stack limit, which valgrind refuses to set for its guest (setrlimit of the
#     stack fails with EPERM under it, so the child never starts);
#     Spawn.StackSizesAsPassedToTheCLibrary expects the kernel's refusal of a 3 GiB stack
#     (EAGAIN), but valgrind makes threads itself and refuses it first with EINVAL;
#     Spawn.KernelSeesTheNameCutTo15Bytes expects an unnamed thread to keep the program's
#     kernel name, which under valgrind is the tool's; FsProcess.NoDescriptorSurvivesExec
#     lists the descriptors of a program after exec, where valgrind's log file for the new
#     program takes the lowest number the exec freed.
#     Command.MissingProgramIsENOENTAndLeavesNoChild expects posix_spawn to report the
#     child's failed exec, which the C library learns through the memory a vfork-style
#     child shares with it; valgrind runs that child in a copy of the memory, so the spawn
#     looks successful. Command.ChildSeesOnlyTheStandardDescriptors lists the child's
#     descriptors, and the child under valgrind also holds the tool's own (its log file).
#   - unit: Copy.KernelFacilitiesRefusedBySandboxAreProbedOnceAndFallenBackFrom probes the
#     copy call with invalid descriptors behind a filter that refuses it, but valgrind
#     answers a call on an invalid descriptor itself (EBADF) without asking the kernel,
#     so the probe cannot see the refusal; FeatureCache.DetectsWhatTheKernelLists compares the
#     processor's features with the kernel's list, and valgrind's virtual processor
#     reports its own.
# Expected leaks are listed by name, with the reason, in tests/valgrind/memcheck.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
filter=${1:-*}

bash "$root/scripts/install-deps.sh" valgrind
bash "$root/scripts/build.sh"

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite --errors-for-leak-kinds=definite
          --soname-synonyms=somalloc=nouserintercepts
          --suppressions="$root/tests/valgrind/memcheck.supp"
          --trace-children=yes --trace-children-skip='/bin/*,/usr/bin/*'
          --log-file="$logs/%p.log")

status=0
echo "valgrind: unit tests"
"${memcheck[@]}" "$build/tests/quon_unit_tests" --gtest_brief=1 \
  --gtest_filter="$filter:-Copy.KernelFacilitiesRefusedBySandboxAreProbedOnceAndFallenBackFrom:FeatureCache.DetectsWhatTheKernelLists" \
  || status=1
echo "valgrind: process tests (and the programs they start)"
"${memcheck[@]}" "$build/tests/quon_process_tests" --gtest_brief=1 \
  --gtest_filter="$filter:-RtStartup.DescriptorLimitBelowThreeFallsBackToProbing:RtStartup.ClosedStandardDescriptorsAreReopenedOnDevNull:StackOverflow.*:Spawn.StackSizesAsPassedToTheCLibrary:Spawn.KernelSeesTheNameCutTo15Bytes:FsProcess.NoDescriptorSurvivesExec:Command.MissingProgramIsENOENTAndLeavesNoChild:Command.ChildSeesOnlyTheStandardDescriptors" \
  || status=1

echo "valgrind: the demo's programs"
QUON_DEMO_RUNNER="${memcheck[*]}" bash "$root/scripts/demo.sh" --no-build >"$logs/demo.out" 2>&1 \
  || status=1

# A process that ends by a signal (an abort by design, mostly) frees nothing, so only its
# memory errors count; one that exits counts its definite leaks too; one killed before
# memcheck could write its summary (a program a test kills on purpose) is reported as
# unchecked.
memory_errors='Invalid (read|write|free)|uninitialised|Mismatched free|overlap|Syscall param|unaddressable'
checked=0 unchecked=0 dirty=()
for f in "$logs"/*.log; do
  if ! grep -q 'ERROR SUMMARY' "$f"; then
    unchecked=$((unchecked + 1))
    continue
  fi
  checked=$((checked + 1))
  if grep -q 'Process terminating with default action of signal' "$f"; then
    grep -qE "$memory_errors" "$f" && dirty+=("$f")
  else
    grep -q 'ERROR SUMMARY: 0 errors' "$f" || dirty+=("$f")
  fi
done
for f in "${dirty[@]}"; do
  status=1
  echo "valgrind: errors in $f:"
  grep -E "^==[0-9]+== (Command|.*($memory_errors|definitely lost in))" "$f" | head -20
done
echo "valgrind: $checked processes checked, ${#dirty[@]} with errors;" \
     "$unchecked killed before their summary"
exit $status
