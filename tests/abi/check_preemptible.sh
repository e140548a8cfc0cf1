#!/usr/bin/env bash
# Checks library/preemptible.list against the object: every exported data object outside
# .rodata (written, holding addresses, or compared by address) must be listed, so that it
# stays preemptible and the library uses a program's copy of it; every listed name must be
# an exported data object. Constant tables in .rodata may be left out (bound inside the
# object: a copy has the same bytes, which is all that can be observed of them).
#   check_preemptible.sh libquonstd.so library/preemptible.list
set -euo pipefail
export LC_ALL=C
lib=$1
list=$2

# Section index -> name, then "section name" for each defined exported object.
declare -A section
while read -r idx name; do section[$idx]=$name; done < <(
  readelf -SW "$lib" | sed -n 's/^ *\[ *\([0-9]*\)\] \([^ ]*\).*/\1 \2/p')
objects=$(readelf -W --dyn-syms "$lib" |
  awk '($4 == "OBJECT" || $4 == "TLS") && $7 != "UND" {print $7, $8}' |
  while read -r idx sym; do echo "${section[$idx]} $(c++filt "${sym%%@*}")"; done)
# One quoted name per line ("name";), as the list is written.
listed=$(sed -n 's/^ *"\([^"]*\)";.*/\1/p' "$list" | sort)

fail=0
while read -r sec name; do
  [[ -z $name || $sec == .rodata ]] && continue
  grep -qxF "$name" <<<"$listed" ||
    { echo "exported $sec object not in $list (it must stay preemptible): $name"; fail=1; }
done <<<"$objects"
while read -r name; do
  [[ -z $name ]] && continue
  awk '{ $1 = ""; sub(/^ /, ""); print }' <<<"$objects" | grep -qxF "$name" ||
    { echo "listed as preemptible but not an exported data object: $name"; fail=1; }
done <<<"$listed"
[[ $fail -eq 0 ]] && echo "preemptible data ok: $(wc -l <<<"$listed") listed," \
  "$(grep -c '^\.rodata ' <<<"$objects") constant tables bound inside the object"
exit $fail
