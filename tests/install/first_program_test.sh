#!/usr/bin/env bash
# Follows the README's "A first program" literally: in an empty folder, runs its install
# commands against this checkout, saves its program as first.cpp, runs its build-and-run
# commands, and compares what they print (both streams, as a terminal shows them) with
# the README's expected output. Thread identifiers are the only thing that may differ.
#
#   first_program_test.sh README
set -euo pipefail
readme=$1
export QUON_SRC
QUON_SRC=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The fenced block that follows the marker "<!-- first-program: NAME -->".
block() {
  awk -v marker="<!-- first-program: $1 -->" '
    $0 == marker { armed = 1; next }
    armed && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$readme"
}
for name in install build-and-run first.cpp output; do
  block "$name" >"$tmp/$name.block"
  [[ -s "$tmp/$name.block" ]] || { echo "FAIL: README has no '$name' block"; exit 1; }
done

mkdir "$tmp/empty"
cd "$tmp/empty"
if ! bash -euo pipefail "$tmp/install.block" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: the README's install commands failed"
  exit 1
fi
cp "$tmp/first.cpp.block" first.cpp
status=0
env -u QUON_BACKTRACE bash -u "$tmp/build-and-run.block" >"$tmp/actual" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  cat "$tmp/actual"
  echo "FAIL: the README's build-and-run commands failed ($status)"
  exit 1
fi
sed -E "s/^thread '([^']*)' \([0-9]+\)/thread '\1' (<tid>)/" "$tmp/actual" >"$tmp/normalised"
if ! diff -u "$tmp/output.block" "$tmp/normalised"; then
  echo "FAIL: the program's output differs from the README's (- README, + actual)"
  exit 1
fi
echo "the README's first program builds, runs and prints what the README says"
