#!/usr/bin/env bash
# Checks the symbol versions the object needs from glibc (its .gnu.version_r section):
# none may be newer than the oldest glibc the library supports (the second argument, e.g.
# 2.28), unless the need is marked weak, since the loader refuses an object whose strong
# needs the running glibc lacks. Optional entries are looked up at run time instead
# (library/std/sys/pal/unix/weak.h) and record no need at all. glibc's private versions
# are never allowed.
#   check_version_needs.sh libquonstd.so 2.28
set -euo pipefail
lib=$1
oldest=$2

# "a.b[.c]" -> a number that sorts like the version.
as_number() {
  local IFS=.
  local -a p=($1)
  echo $(( ${p[0]:-0} * 1000000 + ${p[1]:-0} * 1000 + ${p[2]:-0} ))
}
limit=$(as_number "$oldest")

fail=0
count=0
file=
while IFS= read -r line; do
  if [[ $line =~ File:\ ([^ ]+) ]]; then
    file=${BASH_REMATCH[1]}
  elif [[ $line =~ Name:\ ([^ ]+)\ +Flags:\ (.*)\ +Version: ]]; then
    name=${BASH_REMATCH[1]}
    flags=${BASH_REMATCH[2]}
    [[ $name == GLIBC_* ]] || continue
    count=$((count + 1))
    if [[ $name == GLIBC_PRIVATE ]]; then
      echo "private glibc version needed from $file"; fail=1; continue
    fi
    [[ $flags == *WEAK* ]] && continue
    if (( $(as_number "${name#GLIBC_}") > limit )); then
      echo "needs $name from $file, newer than the oldest supported glibc $oldest"; fail=1
    fi
  fi
done < <(readelf -V --wide "$lib" | sed -n '/\.gnu\.version_r/,/^$/p')

[[ $count -gt 0 ]] || { echo "no glibc version needs found"; fail=1; }
[[ $fail -eq 0 ]] && echo "version needs ok: $count from glibc, none newer than $oldest"
exit $fail
