#!/usr/bin/env bash
# The newcomer programs (examples/word_count, shared_counter, sum_args), built as a program
# outside this tree builds them (the installed package through pkg-config), run on a table
# of inputs, and held to what their C++ standard-library versions (reference/) print and
# return on the same inputs: standard output, standard error and exit code. Also prints
# each pair's line count (lines with code, not blank or comment-only).
#   newcomer_test.sh <build folder> <c++ compiler>
set -uo pipefail
build=$1 cxx=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
libdir=$(dirname "$(find "$tmp/prefix" -name libquonstd.so -print -quit)")
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs quonstd)

code_lines() { grep -cvE '^\s*(//.*)?$' "$1"; }

for name in word_count shared_counter sum_args; do
  # shellcheck disable=SC2086
  "$cxx" -Wall -Wextra -Werror "$source_dir/examples/$name.cpp" -o "$tmp/$name" $flags \
    -Wl,-rpath,"$libdir" || bad "$name: build against the installed package failed"
  "$cxx" -std=c++20 -m32 -O1 -Wall -Wextra -Werror -pthread "$here/reference/$name.cpp" \
    -o "$tmp/$name.ref" || bad "$name: reference build failed"
  q=$(code_lines "$source_dir/examples/$name.cpp") r=$(code_lines "$here/reference/$name.cpp")
  echo "lines $name: $q, C++ standard library: $r"
done
[[ $fail -eq 0 ]] || exit 1

run() {  # program, stdin text (printf format), args...
  local prog=$1 input=$2
  shift 2
  # shellcheck disable=SC2059
  printf -- "$input" | "$prog" "$@" >"$tmp/out" 2>"$tmp/err"
  echo "rc=$?"
  cat "$tmp/out"
  echo "--stderr--"
  cat "$tmp/err"
}

# program | stdin (printf format) | arguments | expected standard output
while IFS='|' read -r name input args want; do
  [[ -z "$name" ]] && continue
  read -ra argv <<<"$args"
  got=$(run "$tmp/$name" "$input" "${argv[@]}")
  ref=$(run "$tmp/$name.ref" "$input" "${argv[@]}")
  [[ "$got" == "$ref" ]] || bad "$name [$args]: differs from the C++ version:"$'\n'"$got"$'\n'"--- C++:"$'\n'"$ref"
  out=$(sed -n '2p' <<<"$got")
  [[ "$out" == "$want" ]] || bad "$name [$args]: printed '$out', expected '$want'"
done <<'CASES'
word_count|one two\nthree\n||2 3 14
word_count|||0 0 0
word_count|  lead\ttab\r\nlast||1 3 16
shared_counter|||total 2002000 from 4 threads
sum_args||40 2|42
sum_args||-5 5 7|7
sum_args||4x|--stderr--
sum_args||1 99999999999999999999|--stderr--
sum_args||-99999999999999999999|--stderr--
sum_args|||--stderr--
CASES

# The exit codes and messages themselves, beyond agreeing with the C++ version.
"$tmp/sum_args" 12x 2>"$tmp/err"
[[ $? -eq 1 ]] || bad "sum_args: a bad number does not exit 1"
grep -qx "sum: '12x' is not a number: invalid digit found in string" "$tmp/err" ||
  bad "sum_args: message '$(cat "$tmp/err")'"
"$tmp/sum_args" 2>"$tmp/err"
[[ $? -eq 2 ]] || bad "sum_args: no arguments does not exit 2"
grep -qx "usage: sum NUMBER..." "$tmp/err" || bad "sum_args: usage '$(cat "$tmp/err")'"

[[ $fail -eq 0 ]] && echo "newcomer programs: built outside, same results as their C++ versions"
exit $fail
