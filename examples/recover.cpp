// Panics and recovery: a panic inside `catch_unwind` is reported by the default hook,
// unwinds (running the destructors on the way) and comes back as a payload the program can
// inspect; the program then panics for real, and the runtime ends it with status 101.
// The bounds check is inline code of `Vec`, so the first report names the line of
// library/alloc/vec.h that checks, not the caller's line; the second names this file.
//
//   thread 'main' (<tid>) panicked at library/alloc/vec.h:..:
//   index out of bounds: the len is 3 but the index is 7
//   note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace
//   dropping the lookup guard while unwinding
//   recovered: "index out of bounds: the len is 3 but the index is 7"
//   still running with 3 elements; now panicking for real
//   thread 'main' (<tid>) panicked at examples/recover.cpp:..:
//   giving up
#include "alloc/vec.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "quon_main.h"
#include "std/io/stdio.h"
#include "std/panic.h"
#include "std/panicking.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;
using quon::std::io::stdio::_print;  // standard output, line-buffered; panics if it fails

namespace {

struct Tidy {
  Str what;
  ~Tidy() {
    Args<"dropping {} while unwinding\n"> m{arg(&what, &display_str)};
    _print(m.get());
  }
};

u32 element(const Vec<u32>& v, usize i) {
  Tidy guard{"the lookup guard"_s};
  return v[i];  // bounds-checked: panics past the end
}

i32 program() {
  Vec<u32> v;
  v.push(1);
  v.push(2);
  v.push(3);
  auto caught = quon::std::panic::catch_unwind([&] { return element(v, 7); });
  if (caught.is_err()) {
    Str why = quon::std::panicking::payload_as_str(caught.err().get());
    Args<"recovered: \"{}\"\n"> m{arg(&why, &display_str)};
    _print(m.get());
  }
  // The vector is intact: the panic left it as it was.
  usize n = v.len();
  Args<"still running with {} elements; now panicking for real\n"> m{
      arg(&n, &core::fmt::num::display_usize)};
  _print(m.get());
  core::panicking::panic("giving up"_s, QUON_HERE);
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
