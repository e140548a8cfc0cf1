#!/usr/bin/env bash
# Compares the shared object's exported names (demangled, sorted) with the reviewed list
# tests/abi/exports.txt and fails with a diff on any difference, added or removed.
#
# usage: compare_exports.sh EXPECTED --object LIB    (the built object's dynamic symbols)
#        compare_exports.sh EXPECTED --list FILE     (a list made earlier with --print)
#        compare_exports.sh --print LIB              (writes the object's list to stdout)
#
# After a deliberate change of the interface, regenerate the list with
#   bash tests/abi/compare_exports.sh --print build/library/libquonstd.so > tests/abi/exports.txt
# and review the diff like code.
set -euo pipefail
export LC_ALL=C

exports_of() {
  nm -D --defined-only "$1" | awk '{print $3}' | c++filt | sort
}

if [[ ${1-} == --print ]]; then
  exports_of "${2:?usage: compare_exports.sh --print LIB}"
  exit 0
fi

expected=${1:?usage: compare_exports.sh EXPECTED (--object LIB | --list FILE)}
mode=${2:?usage: compare_exports.sh EXPECTED (--object LIB | --list FILE)}
source=${3:?usage: compare_exports.sh EXPECTED (--object LIB | --list FILE)}
case "$mode" in
  --object) actual=$(exports_of "$source") ;;
  --list) actual=$(sort "$source") ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

if diff -u --label "tests/abi/exports.txt (reviewed)" --label "exported by the object" \
     <(grep -v '^#' "$expected" | sort) <(printf '%s\n' "$actual"); then
  echo "exports match the reviewed list: $(printf '%s\n' "$actual" | wc -l) names"
else
  echo "the exported names differ from tests/abi/exports.txt (- reviewed, + exported);"
  echo "mark or unmark with QUON_EXPORT, or regenerate the list (see this script) and review it"
  exit 1
fi
