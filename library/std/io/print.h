// One-line printing and formatting over typed format arguments: `println<"...">(x, y)`
// builds the format record of its string on the stack (the functions chosen from the
// values' types and trait letters, as `Args` does) and hands it to standard output in the
// same call; nothing else happens in between, so it costs what the two-step form
// (`Args<"..."> m{...}; _print(m.get());`) costs.
//
// Invariants:
// - `print`/`println` go to standard output, `eprint`/`eprintln` to standard error, through
//   the same entry points compiled code calls (`_print`/`_eprint`): a failed write panics
//   "failed printing to stdout: <error>" (stderr for the e-forms), and a thread's output
//   capture is honoured.
// - `println` appends "\n" to the format string during compilation (one record, one call).
// - Arguments may be temporaries: they live until the call returns.
//
//   std::io::print::println<"{} words, {} lines">(words, v.len());
//   String s = std::io::print::format<"{:>8.3}">(x);
//   using namespace quon;  println<"{:?}">(path);
#pragma once

#include "alloc/fmt/format.h"
#include "alloc/string.h"
#include "core/fmt/format_args.h"
#include "std/io/stdio.h"

namespace quon::std::io::print {

using core::fmt::format_args::Args;
using core::fmt::format_args::concat;
using core::fmt::format_args::Literal;

template <Literal S, class... A>
inline void print(const A&... a) {
  Args<S> m{a...};
  stdio::_print(m.get());
}

template <Literal S, class... A>
inline void println(const A&... a) {
  Args<concat(S, "\n")> m{a...};
  stdio::_print(m.get());
}

template <Literal S, class... A>
inline void eprint(const A&... a) {
  Args<S> m{a...};
  stdio::_eprint(m.get());
}

template <Literal S, class... A>
inline void eprintln(const A&... a) {
  Args<concat(S, "\n")> m{a...};
  stdio::_eprint(m.get());
}

// The text as a new string.
template <Literal S, class... A>
inline alloc::string::String format(const A&... a) {
  Args<S> m{a...};
  return alloc::fmt::format::format_inner(m.get());
}

}  // namespace quon::std::io::print

// The short names, for programs that say `using namespace quon;`.
namespace quon {
using std::io::print::eprint;
using std::io::print::eprintln;
using std::io::print::format;
using std::io::print::print;
using std::io::print::println;
}  // namespace quon
