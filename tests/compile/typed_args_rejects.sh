#!/usr/bin/env bash
# Typed format arguments that must not compile: a type without the trait its placeholder
# asks for (the diagnostic names the trait, the letter and the type), a misdeclared
# specialisation of the customisation point, a temporary that would not outlive a named
# record, one value under two traits, and an unwrap whose error has no Debug. One file of
# correct uses must compile, so a failure here is never the harness's own.
#   typed_args_rejects.sh <c++ compiler> <library source folder>
set -uo pipefail
cxx=$1
lib=$2

# compile <namespace-scope text> <function body>
compile() {
  "$cxx" -std=c++20 -m32 -fsyntax-only -Wall -Wextra -I "$lib" -x c++ - 2>&1 <<SNIPPET
#include "core/fmt/format_args.h"
#include "core/result.h"
#include "alloc/string.h"
using namespace quon;
using namespace quon::core::fmt;
using namespace quon::core::fmt::format_args;
struct Opaque { int a, b, c, d, e; };
$1
void use(u32 x, double d, Opaque& o, String& s) {
  $2
}
SNIPPET
}

fail=0
good_top='struct Mine { u32 v; };
template <> struct quon::core::fmt::traits::Display<Mine> {
  static Result fmt(const Mine& m, Formatter* f) { Args<"<{}>"> a{m.v}; return f->write_fmt(a.get()); }
};'
good='Args<"{} {:x} {:?} {:e} {} {:?} {}"> a{x, x, d, d, s, "lit"_s, Mine{1}};
  Args<"{} {0:?}"> b{arg(&x, num::debug_u32)};
  Args<"{:p} {}"> c{&o, x + 1};
  (void)a.get(); (void)b.get(); (void)c.get(); (void)o; (void)s;'
if ! out=$(compile "$good_top" "$good"); then
  echo "correct uses do not compile:"; echo "$out"; fail=1
fi

# Each case: namespace-scope text, body, then the expected parts of the diagnostic, one per
# field (all must appear), separated by tabs.
while IFS=$'\t' read -r top body expected type; do
  [[ -z "$body" ]] && continue
  if out=$(compile "${top//\\n/$'\n'}" "$body"); then
    echo "compiled, but should not: $body"; fail=1
  elif ! grep -qF -- "$expected" <<<"$out" || ! grep -qF -- "$type" <<<"$out"; then
    echo "wrong diagnostic for: $body (expected '$expected' naming '$type')"
    echo "$out" | grep -E "error|required from here" | head -8; fail=1
  fi
done <<'CASES'
 	Args<"{:x}"> a{d}; (void)a.get();	no LowerHex (placeholder {:x})	Missing<double
 	Args<"{:b}"> a{1.5f}; (void)a.get();	no Binary (placeholder {:b})	Missing<float
 	Args<"{:e}"> a{true}; (void)a.get();	no LowerExp (placeholder {:e})	Missing<bool
 	Args<"{:o}"> a{"text"_s}; (void)a.get();	no Octal (placeholder {:o})	Missing<quon::core::str::Str
 	Args<"{:X}"> a{s}; (void)a.get();	no UpperHex (placeholder {:X})	Missing<quon::alloc::string::String
 	Args<"{:E}"> a{x}; (void)a.get(); Args<"{:E}"> b{o}; (void)b.get();	no UpperExp (placeholder {:E})	Missing<Opaque
 	Args<"{}"> a{o}; (void)a.get();	no Display (placeholder {}); specialise	Missing<Opaque
 	Args<"{:?}"> a{o}; (void)a.get();	no Debug (placeholder {:?})	Missing<Opaque
 	Args<"{:x?}"> a{o}; (void)a.get();	no Debug (placeholder {:?})	Missing<Opaque
 	Args<"{}"> a{&x}; (void)a.get();	a pointer has no Display (placeholder {})	A = unsigned int*
 	Args<"{:p}"> a{x}; (void)a.get();	no Pointer (placeholder {:p})	Missing<unsigned int
 	Args<"{}"> a{'c'}; (void)a.get();	no Display (placeholder {})	Missing<char
 	Args<"{:q}"> a{x}; (void)a.get();	unknown trait; use one of	Literal<5>{"{:q}"}
 	Args<"{:#+}"> a{x}; (void)a.get();	placeholder options go in the order	{:#+}
 	Args<"{} {0:?}"> a{x}; (void)a.get();	a value is used under two different traits	{} {0:?}
 	Args<"{}"> a{String::from("t"_s)}; (void)a.get();	would not outlive the statement	String
struct Bad {};\ntemplate <> struct quon::core::fmt::traits::Display<Bad> {};	Args<"{}"> a{Bad{}}; (void)a.get();	format trait specialisation: declare	Misdeclared<Bad
struct Bad {};\ntemplate <> struct quon::core::fmt::traits::Debug<Bad> { static void fmt(const Bad&, Formatter*) {} };	Args<"{:?}"> a{Bad{}}; (void)a.get();	format trait specialisation: declare	Misdeclared<Bad
struct Bad {};\ntemplate <> struct quon::core::fmt::traits::Display<Bad> { static Result fmt(Bad&, Formatter*); };	Args<"{}"> a{Bad{}}; (void)a.get();	format trait specialisation: declare	Misdeclared<Bad
struct Bad {};\ntemplate <> struct quon::core::fmt::traits::Display<Bad> { static constexpr int FN = 0; };	Args<"{}"> a{Bad{}}; (void)a.get();	format trait specialisation: declare	Misdeclared<Bad
 	core::Result<u32, Opaque> r = Err(Opaque{}); (void)r.unwrap();	no Debug (placeholder {:?})	Missing<Opaque
CASES
[[ $fail -eq 0 ]] && echo "typed arguments: every bad use is rejected with its message"
exit $fail
