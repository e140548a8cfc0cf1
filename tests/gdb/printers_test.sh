#!/usr/bin/env bash
# The debugger's printers, as a user meets them: the build is installed into a temporary
# prefix, tests/gdb/printers_program.cpp is built against it (and once more against the
# build tree), and gdb in batch mode, told only to trust the auto-load folders, stops the
# program at the panic entry point, selects the program's frame and prints each value.
# Every printed value must be the expected one, which also shows the printers were
# auto-loaded: nothing sources them by hand. No gdb, or a machine that refuses ptrace (a
# container without the capability), skips the test (exit 77) with the reason.
#
#   printers_test.sh BUILD_DIR PROGRAM_CPP CXX
set -euo pipefail
build=$1 program=$2 cxx=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
command -v gdb >/dev/null || { echo "SKIP: gdb is not installed (scripts/install-deps.sh installs it)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
libdir=$(dirname "$(find "$tmp/prefix" -name libquonstd.so -print -quit)")
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs quonstd)
# shellcheck disable=SC2086
"$cxx" -O0 -g "$program" -o "$tmp/installed" $flags -Wl,-rpath,"$libdir"
# shellcheck disable=SC2086
"$cxx" -m32 -msse2 -mfpmath=sse -std=c++20 -O0 -g "$program" -o "$tmp/in_tree" \
  -I"$source_dir/library" -I"$source_dir/support" -L"$build/library" -lquonstd \
  -Wl,-rpath,"$build/library"

# expression <TAB> expected value (an extended regular expression, anchored)
cat >"$tmp/expected" <<'TABLE'
text	"café \\"q\\""
owned	"owned\\ttext"
squares	Vec\(len 3, cap 4\) = \{1, 4, 9\}
empty	Vec\(len 0, cap 0\)
some	Some\(7\)
none	None
ok	Ok\(42\)
err	Err\("bad input"\)
c_str	"c-str"
c_string	"owned c"
seconds	1\.5s
micros	250µs
zero	0ns
os	Os \{ code: 2, message: "No such file or directory" \}
simple	Kind\(WouldBlock\)
fixed	Error \{ kind: UnexpectedEof, message: "failed to fill whole buffer" \}
custom	Custom \{ kind: Other, error: "it broke" \}
path	"/tmp/quon"
joined	"/tmp/quon/data\.txt"
main	Thread \{ id: ThreadId\([0-9]+\), name: Some\("main"\) \}
worker	Thread \{ id: ThreadId\([0-9]+\), name: Some\("worker"\) \}
TABLE

{
  echo "set pagination off"
  echo "set breakpoint pending on"
  echo "set disable-randomization off"
  echo "break quon_begin_unwind"
  echo "run"
  echo "frame function inspect"
  cut -f1 "$tmp/expected" | while IFS= read -r e; do echo "print $e"; done
} >"$tmp/commands"

check() {  # how, program, trust options...
  local how=$1 prog=$2
  shift 2
  gdb -q -batch -nx "$@" -x "$tmp/commands" "$prog" >"$tmp/$how.out" 2>&1 || true
  if grep -Eq "ptrace: Operation not permitted|Could not trace the inferior|Couldn't get registers" \
       "$tmp/$how.out"; then
    echo "SKIP: this machine refuses ptrace to gdb: $(grep -Em1 'ptrace|trace|registers' "$tmp/$how.out")"
    exit 77
  fi
  grep -q "^Breakpoint 1, quon_begin_unwind" "$tmp/$how.out" || {
    echo "FAIL ($how): the program did not stop at quon_begin_unwind:"; cat "$tmp/$how.out"; fail=1; return; }
  local n=0 expr want got
  while IFS=$'\t' read -r expr want; do
    n=$((n + 1))
    got=$(sed -n "s/^\\\$$n = //p" "$tmp/$how.out")
    if ! grep -Eqx -- "$want" <<<"$got"; then
      echo "FAIL ($how): print $expr gave '$got', expected /$want/"
      fail=1
    fi
  done <"$tmp/expected"
}

check installed "$tmp/installed" \
  -iex "add-auto-load-scripts-directory $tmp/prefix/share/gdb/auto-load" \
  -iex "add-auto-load-safe-path $tmp/prefix/share/gdb/auto-load"
check build-tree "$tmp/in_tree" -iex "add-auto-load-safe-path $build/library"

if [[ $fail -eq 0 ]]; then
  echo "gdb prints every value through the auto-loaded printers, installed and in the build tree"
else
  echo "gdb output (installed):"; cat "$tmp/installed.out"
fi
exit $fail
