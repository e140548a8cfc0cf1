#!/usr/bin/env bash
# Every installed header's inline code, and the library's templates instantiated with
# representative types, compiled as a program outside this tree would compile them and
# linked into one executable against the installed shared object: whatever that code
# reaches must be exported, or the link fails. Each unresolved name is listed with the
# headers whose code reaches it.
#
# One translation unit per header, compiled so that every inline function is emitted
# (called or not) and its callees referenced (g++: -fkeep-inline-functions, clang:
# -femit-all-decls); templates are only emitted when instantiated, which INSTANCES does
# (explicit instantiations and uses of the function templates). The flags are the package's
# own, from quonstd.pc, with -Wall -Wextra -Werror: a program that builds with warnings on
# must not see any from the headers. CXX may be any supported compiler (g++ 12, clang 14 or
# later); a compiler that is not installed skips the check (exit 77) with the reason.
#
#   headers_link_test.sh BUILD_DIR INSTANCES_CPP CXX [PLANTED_HEADER]
#
# With PLANTED_HEADER the check must fail: the header is installed beside the others (its
# inline code calls something the library does not export), checked alone, and its callee
# must be reported.
set -euo pipefail
build=$1 instances=$2 cxx=$3 planted=${4:-}
if ! command -v "$cxx" >/dev/null; then
  echo "SKIP: $cxx is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
# grep reads the whole list (no -q): quitting at the first match could end the compiler
# with SIGPIPE, which pipefail would take for "not clang".
if "$cxx" -dM -E -x c++ /dev/null | grep '^#define __clang__ ' >/dev/null; then
  emit_inline=-femit-all-decls
else
  emit_inline=-fkeep-inline-functions
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
libdir=$(dirname "$(find "$tmp/prefix" -name libquonstd.so -print -quit)")
include=$tmp/prefix/include/quon
[[ -n "$planted" ]] && cp "$planted" "$include/planted_header.h"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags quonstd)
libs=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --libs quonstd)

if [[ -n "$planted" ]]; then
  echo planted_header.h >"$tmp/headers"
else
  (cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort) >"$tmp/headers"
fi
mkdir "$tmp/tu"
n=0
while IFS= read -r h; do
  n=$((n + 1))
  printf '#include "%s"\n' "$h" >"$tmp/tu/$n.cpp"
  printf '%s\t%s\n' "$n" "$h" >>"$tmp/index"
done <"$tmp/headers"
if [[ -z "$planted" ]]; then
  cp "$instances" "$tmp/tu/instances.cpp"
  printf 'instances\t%s\n' "$(basename "$instances")" >>"$tmp/index"
fi
printf 'int main() { return 0; }\n' >"$tmp/tu/main.cpp"

compile() {  # one translation unit; its compiler output beside it on failure
  # shellcheck disable=SC2086
  "$cxx" $flags $emit_inline -Wall -Wextra -Werror -c "$1" -o "${1%.cpp}.o" 2>"${1%.cpp}.err"
}
export -f compile
export cxx flags emit_inline
if ! find "$tmp/tu" -name '*.cpp' -print0 | xargs -0 -n 1 -P 4 bash -c 'compile "$0"'; then
  for err in "$tmp"/tu/*.err; do
    [[ -s "$err" ]] || continue
    key=$(basename "${err%.err}")
    echo "FAIL: $(awk -F'\t' -v k="$key" '$1 == k { print $2 }' "$tmp/index") does not compile cleanly on its own:"
    head -20 "$err"
  done
  exit 1
fi

# shellcheck disable=SC2086
if "$cxx" "$tmp"/tu/*.o -o "$tmp/all" $libs -Wl,-rpath,"$libdir" 2>"$tmp/link.err"; then
  if [[ -n "$planted" ]]; then
    echo "FAIL: the planted header's hidden callee was not reported"
    exit 1
  fi
  echo "every installed header compiles without warnings under $cxx, and its inline and template code links against the installed object"
  exit 0
fi

# The unresolved names, each with the headers whose translation unit leaves it undefined.
grep -o "undefined reference to \`[^']*'" "$tmp/link.err" | sed "s/^undefined reference to \`//; s/'$//" |
  sort -u >"$tmp/unresolved"
if [[ ! -s "$tmp/unresolved" ]]; then
  echo "FAIL: the link failed for another reason:"
  cat "$tmp/link.err"
  exit 1
fi
for o in "$tmp"/tu/*.o; do
  key=$(basename "${o%.o}")
  name=$(awk -F'\t' -v k="$key" '$1 == k { print $2 }' "$tmp/index")
  nm -C --undefined-only "$o" | sed 's/^ *U //' | awk -v h="$name" '{ print $0 "\t" h }'
done >"$tmp/undefined"
if [[ -n "$planted" ]]; then
  grep -q "planted_header.h" "$tmp/undefined" && grep -Fq "quon::planted::" "$tmp/unresolved" || {
    echo "FAIL: the link failed, but not on the planted header's callee:"
    cat "$tmp/unresolved"
    exit 1
  }
  echo "the planted header's hidden callee is reported"
  exit 0
fi
echo "FAIL: inline or template code of installed headers reaches names the object does not export:"
while IFS= read -r sym; do
  echo "  $sym"
  awk -F'\t' -v s="$sym" '$1 == s { print $2 }' "$tmp/undefined" | sort -u |
    awk '{ if (NR <= 4) print "      from " $0 } END { if (NR > 4) print "      and " NR - 4 " more headers" }'
done <"$tmp/unresolved"
exit 1
