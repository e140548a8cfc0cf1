#!/usr/bin/env bash
# The link check must flag an upward reference that is not a C-ABI hook and accept the
# hooks. Each layer gets one tiny C object; the case plants one call into `core`'s.
set -euo pipefail
checker=$(cd "$(dirname "$0")" && pwd)/check_links.sh
cc=${CC:-gcc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # build CASE CALLS LAYER: one object per layer, written as C; CALLS go into LAYER's
  local t="$work/$1"; mkdir -p "$t"
  local l
  for l in core core_intrinsics alloc std_sys panic_unwind std_detect quonc_demangle std; do
    local body="void ${l}_own(void) {}"
    [[ $l == "$3" ]] && body="$body $2"
    [[ $l == std ]] && body="$body void quon_begin_unwind(void) {} void std_internal(void) {}"
    [[ $l == std_sys ]] && body="$body void sys_internal(void) {}"
    echo "$body" > "$t/$l.c"
    "$cc" -m32 -c -x c "$t/$l.c" -o "$t/$l.o"
    echo "$t/$l.o" > "$t/$l.txt"
  done
}

fails=0
cases=0
check() {  # check NAME EXPECT CALLS [LAYER [REPORTED]]: CALLS planted in LAYER (core)
  build "$1" "$3" "${4:-core}"
  local rc=0 out
  out=$(bash "$checker" "$work/$1" 2>&1) || rc=$?
  cases=$((cases + 1))
  if [[ $2 == pass && $rc -eq 0 ]] || [[ $2 == fail && $rc -ne 0 && "$out" == *"${5:-core: std_internal}"* ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected $2 (exit $rc):"; echo "$out"; fails=$((fails + 1))
  fi
}

check no_upward_reference pass ""
check hook_is_allowed     pass "void quon_begin_unwind(void); void h(void) { quon_begin_unwind(); }"
check upward_call_caught  fail "void std_internal(void); void h(void) { std_internal(); }"
check detect_calls_os     fail "void sys_internal(void); void h(void) { sys_internal(); }" \
      std_detect "std_detect: sys_internal"
check core_calls_detect   fail "void std_detect_own(void); void h(void) { std_detect_own(); }" \
      core "core: std_detect_own"
check demangle_calls_alloc fail "void alloc_own(void); void h(void) { alloc_own(); }" \
      quonc_demangle "quonc_demangle: alloc_own"
check core_calls_demangle fail "void quonc_demangle_own(void); void h(void) { quonc_demangle_own(); }" \
      core "core: quonc_demangle_own"

echo "$((cases - fails)) passed, $fails failed"
[[ $fails -eq 0 ]]
