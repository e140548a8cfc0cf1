#!/usr/bin/env bash
# The export comparison must fail, with a diff naming the difference, when a name is
# missing from the object, when the object exports one more name, or both; and pass on
# the reviewed list itself.
# usage: compare_exports_test.sh EXPECTED LIB
set -euo pipefail
compare=$(cd "$(dirname "$0")" && pwd)/compare_exports.sh
expected=${1:?usage: compare_exports_test.sh EXPECTED LIB}
lib=${2:?usage: compare_exports_test.sh EXPECTED LIB}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fails=0
cases=0
check() {  # check NAME EXPECT(pass|fail) EXPECTED_FILE MODE SOURCE [TEXT_THE_DIFF_MUST_SHOW...]
  local name=$1 expect=$2 list=$3 mode=$4 source=$5
  shift 5
  local out rc=0 ok=1
  out=$(bash "$compare" "$list" "$mode" "$source" 2>&1) || rc=$?
  cases=$((cases + 1))
  if [[ $expect == pass ]]; then
    [[ $rc -eq 0 ]] || ok=0
  else
    [[ $rc -ne 0 ]] || ok=0
    local want
    for want in "$@"; do
      grep -qxF -- "$want" <<<"$out" || ok=0
    done
  fi
  if [[ $ok -eq 1 ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: expected $expect (exit $rc):"; echo "$out"; fails=$((fails + 1))
  fi
}

bash "$compare" --print "$lib" > "$work/object.txt"
removed=$(sed -n '1p' "$expected")
planted='quon::std::sys::pal::unix::planted_internal()'

# The object's list with one extra symbol, as if a helper lost its hidden visibility.
{ cat "$work/object.txt"; echo "$planted"; } > "$work/object_plus.txt"
# The reviewed list with its first name dropped and a name the object does not have.
{ sed '1d' "$expected"; echo 'quon::core::fmt::vanished()'; } > "$work/edited.txt"

check reviewed_list_matches      pass "$expected"         --object "$lib"
check extra_export_fails         fail "$expected"         --list "$work/object_plus.txt" "+$planted"
check missing_and_added_fail     fail "$work/edited.txt"  --object "$lib" \
      "+$removed" "-quon::core::fmt::vanished()"
check one_fewer_export_fails     fail "$expected"         --list <(sed '1d' "$work/object.txt") "-$removed"

echo "$((cases - fails)) passed, $fails failed"
[[ $fails -eq 0 ]]
