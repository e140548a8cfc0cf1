// Watches a `Vec` and a `String` grow: each time a push needs more room the capacity
// jumps (at least doubling, never below the small minimum), so n pushes cost O(log n)
// reallocations.
//
//   Vec<u32>: len 1 -> capacity 4
//   Vec<u32>: len 5 -> capacity 8 ...
#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "quon_main.h"
#include "std/io/stdio.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;
using quon::std::io::stdio::_print;  // standard output, line-buffered; panics if it fails

namespace {

void report(Str what, usize len, usize capacity) {
  Args<"{}: len {} -> capacity {}\n"> m{arg(&what, &display_str),
                                        arg(&len, &num::display_usize),
                                        arg(&capacity, &num::display_usize)};
  _print(m.get());
}

i32 program() {
  Vec<u32> v;
  usize seen = v.capacity();
  for (u32 i = 0; i < 1000; ++i) {
    v.push(i);
    if (v.capacity() != seen) report("Vec<u32>"_s, v.len(), seen = v.capacity());
  }
  String s;
  seen = s.capacity();
  for (int i = 0; i < 300; ++i) {
    s.push_str("ab"_s);
    if (s.capacity() != seen) report("String"_s, s.len(), seen = s.capacity());
  }
  // The text itself is intact after all the moves.
  Str tail = s.as_str().sub(s.len() - 6, s.len());
  Args<"String ends with \"{}\"\n"> m{arg(&tail, &display_str)};
  _print(m.get());
  return 0;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
