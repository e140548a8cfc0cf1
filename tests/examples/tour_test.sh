#!/usr/bin/env bash
# The tour programs (examples/tour*.cpp) print what the README's tour shows: each one is
# run through scripts/demo.sh, as a reader would run it, and its output (both streams,
# with the demo's header and exit-status lines) must equal the README's block that
# follows "<!-- tour: NAME -->", word for word. Masked before comparing, because they
# differ from run to run or from build to build:
# - thread identifiers: "thread 'main' (12345)" reads "thread 'main' (<tid>)";
# - ports: "127.0.0.1:40521" reads "127.0.0.1:<port>";
# - in a backtrace, the runtime's own frames (those located in library/ or support/, which
#   depend on how the library was compiled) collapse into one "<runtime frames>" line per
#   run of them, and frame numbers read "<n>"; the program's own frames stay as they are.
# The programs run from the repository's top with a temporary folder of their own, which
# must be empty afterwards.
#
#   tour_test.sh <build folder> <README>
set -uo pipefail
build=$1 readme=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d -p /tmp tour.XXXXXX)  # short: Unix socket paths have a 108-byte limit
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/scratch"
fail=0 skipped=0
bad() { echo "FAIL: $*"; fail=1; }

block() {
  awk -v marker="<!-- tour: $1 -->" '
    $0 == marker { armed = 1; next }
    armed && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$readme"
}
mask() {
  sed -E -e "s/^thread '([^']*)' \([0-9]+\)/thread '\1' (<tid>)/" \
         -e 's/127\.0\.0\.1:[0-9]+/127.0.0.1:<port>/g' |
    awk '
      /^ *[0-9]+: / { frame = $0; sub(/^ *[0-9]+: /, "", frame); pending = 1; next }
      pending {
        pending = 0
        if ($0 ~ /^ +at \.\/(library|support)\//) {
          if (!collapsed) print "      <runtime frames>"
          collapsed = 1
          next
        }
        collapsed = 0
        print "   <n>: " frame
        print
        next
      }
      { collapsed = 0; print }
      END { if (pending) print "   <n>: " frame }
    '
}

mapfile -t programs < <(cd "$root/examples" && ls tour*.cpp | sed 's/\.cpp$//')
[[ ${#programs[@]} -gt 0 ]] || bad "no tour programs in examples/"
for name in "${programs[@]}"; do
  block "$name" >"$tmp/want"
  if [[ ! -s "$tmp/want" ]]; then
    bad "README has no block '<!-- tour: $name -->'"
    continue
  fi
  # A backtrace names files and lines only from the program's debug information.
  if grep -q '^stack backtrace:' "$tmp/want" &&
     ! readelf -S "$build/examples/$name" 2>/dev/null | grep '\.debug_line' >/dev/null; then
    echo "SKIP $name: built without debug information (build type $(
      sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")), so its backtrace has no lines"
    skipped=$((skipped + 1))
    continue
  fi
  # From the repository's top, as the README runs it: a backtrace names the source files
  # relative to the current folder.
  (cd "$root" &&
    env -u QUON_BACKTRACE -u QUON_LIB_BACKTRACE -u TOUR_GREETING -u TOUR_MISSING -u TOUR_PATH \
      TMPDIR="$tmp/scratch" QUON_BUILD_DIR="$build" \
      bash scripts/demo.sh --no-build "$name") >"$tmp/raw" 2>&1
  mask <"$tmp/raw" >"$tmp/got"
  if ! diff -u "$tmp/want" "$tmp/got" >"$tmp/diff"; then
    bad "$name prints other than the README shows (- README, + actual):"
    cat "$tmp/diff"
  fi
done
# A block for a program that does not exist is a tour step nobody runs.
while read -r name; do
  [[ -f "$root/examples/$name.cpp" ]] || bad "README shows '$name', which examples/ lacks"
done < <(sed -nE 's/^<!-- tour: ([a-z0-9_]+) -->$/\1/p' "$readme")
left=$(ls -A "$tmp/scratch")
[[ -z "$left" ]] || bad "the tour left files in its temporary folder: $left"

[[ $fail -eq 0 ]] &&
  echo "the tour's programs print what the README shows ($((${#programs[@]} - skipped)) compared, $skipped skipped)"
exit $fail
