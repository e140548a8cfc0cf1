#!/usr/bin/env bash
# Format strings and argument lists that must not compile, each with the message that
# names the mistake; and one file of correct uses that must compile, so a failure here is
# never the harness's own.
#   format_args_rejects.sh <c++ compiler> <library source folder>
set -uo pipefail
cxx=$1
lib=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compile() {
  "$cxx" -std=c++20 -m32 -fsyntax-only -I "$lib" -x c++ - 2>&1 <<SNIPPET
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
using namespace quon;
using namespace quon::core::fmt;
using namespace quon::core::fmt::format_args;
void use(u32 x) {
  $1
}
SNIPPET
}

fail=0
good='Args<"{} {:>8.3} {{}} {:3$}"> a{arg(&x, num::display_u32), arg(&x, num::display_u32),
                                      arg(&x, num::display_u32), count(3)};
  Args<"{:.*} {1:#x?}"> b{count(1), arg(&x, num::display_u32)};
  Args<"text only"> c;
  (void)a.get(); (void)b.get(); (void)c.get();'
if ! out=$(compile "$good"); then
  echo "correct uses do not compile:"; echo "$out"; fail=1
fi

# snippet <TAB> expected part of the diagnostic
while IFS=$'\t' read -r snippet expected; do
  [[ -z "$snippet" ]] && continue
  if out=$(compile "$snippet"); then
    echo "compiled, but should not: $snippet"; fail=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "wrong diagnostic for: $snippet (expected '$expected')"; echo "$out" | head -20; fail=1
  fi
done <<'CASES'
Args<"{"> a;	a '{' opens a placeholder that is never closed
Args<"{:>5"> a{arg(&x, num::display_u32)};	a '{' opens a placeholder that is never closed
Args<"a } b"> a;	a '}' outside a placeholder
Args<"{name}"> a{arg(&x, num::display_u32)};	names its argument by index only
Args<"{:width$}"> a{arg(&x, num::display_u32)};	names its argument by index only
Args<"{:#+}"> a{arg(&x, num::display_u32)};	placeholder options go in the order
Args<"{:.}"> a{arg(&x, num::display_u32)};	placeholder options go in the order
Args<"{:y}"> a{arg(&x, num::display_u32)};	unknown trait
Args<"{:70000}"> a{arg(&x, num::display_u32)};	at most 65535
Args<"{:\xff<3}"> a{arg(&x, num::display_u32)};	the fill is not valid UTF-8
Args<"{1}"> a{arg(&x, num::display_u32), arg(&x, num::display_u32)};	every argument up to the highest index must be used
Args<"{:0$}"> a{count(1)};	used both as a value and as a width or precision
Args<"{} {}"> a{arg(&x, num::display_u32)};	uses a different number of arguments than given
Args<"{}"> a{arg(&x, num::display_u32), arg(&x, num::display_u32)};	uses a different number of arguments than given
Args<"{:1$}"> a{arg(&x, num::display_u32), arg(&x, num::display_u32)};	a width or precision from the arguments is a u16 (or count(n))
Args<"{:1$}"> a{x, x};	a width or precision from the arguments is a u16 (or count(n))
Args<"{}"> a{count(3)};	count(n) given where the format string formats a value
Args<"{}"> a{arg(&x, num::display_u32)}; Args<"{}"> b = a;	use of deleted function
const Arguments* p = Args<"{}">{arg(&x, num::display_u32)}.get(); (void)p;	use of deleted function
CASES

[[ $fail -eq 0 ]] && echo "format strings: every bad use is rejected with its message"
exit $fail
