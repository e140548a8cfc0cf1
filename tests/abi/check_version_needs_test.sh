#!/usr/bin/env bash
# The version-need check must refuse an object bound at link time to an entry newer than
# the oldest supported glibc, and accept one that uses old entries only. Each case is a
# tiny shared object written in C.
set -euo pipefail
checker=$(cd "$(dirname "$0")" && pwd)/check_version_needs.sh
cc=${CC:-gcc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fails=0
check() {  # check NAME EXPECT OLDEST C-SOURCE
  printf '%s\n' "$4" > "$work/$1.c"
  "$cc" -m32 -shared -fPIC -D_GNU_SOURCE "$work/$1.c" -o "$work/$1.so"
  local rc=0 out
  out=$(bash "$checker" "$work/$1.so" "$3" 2>&1) || rc=$?
  if [[ $2 == pass && $rc -eq 0 ]] || [[ $2 == fail && $rc -ne 0 && "$out" == *"newer than"* ]]; then
    echo "ok: $1"
  else
    echo "FAILED: $1 (rc $rc): $out"; fails=$((fails + 1))
  fi
}

check "old entries only" pass 2.28 '#include <unistd.h>
long f(void) { return write(1, "", 0); }'
check "an entry of glibc 2.30 bound at link time" fail 2.28 '#include <unistd.h>
long f(void) { return gettid(); }'
check "the same entry where 2.30 is the oldest" pass 2.30 '#include <unistd.h>
long f(void) { return gettid(); }'
exit $fails
