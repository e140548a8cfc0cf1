// Panics and recovery: a panic inside `catch_unwind` is reported by the default hook,
// unwinds (running the destructors on the way) and comes back as a payload the program can
// inspect; the program then panics for real, and the runtime ends it with status 101.
//
//   thread 'main' (<tid>) panicked at examples/recover.cpp:..:
//   index out of bounds: the len is 3 but the index is 7
//   note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace
//   recovered: "index out of bounds: the len is 3 but the index is 7"
//   ...
#include "alloc/vec.h"
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "quon_main.h"
#include "std/panic.h"
#include "std/panicking.h"
#include "stdout_sink.h"

using namespace quon;
using namespace quon::core::fmt;

namespace {

struct Tidy {
  Str what;
  ~Tidy() {
    static const Str pieces[] = {"dropping "_s, " while unwinding\n"_s};
    FormatArgument args[] = {FormatArgument::from_value(&what, &display_str)};
    print(Arguments::new_v1(pieces, args));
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
    static const Str pieces[] = {"recovered: \""_s, "\"\n"_s};
    FormatArgument args[] = {FormatArgument::from_value(&why, &display_str)};
    print(Arguments::new_v1(pieces, args));
  }
  static const Str pieces[] = {"still running with "_s, " elements; now panicking for real\n"_s};
  usize n = v.len();
  FormatArgument args[] = {FormatArgument::from_value(&n, &core::fmt::num::display_usize)};
  print(Arguments::new_v1(pieces, args));
  core::panicking::panic("giving up"_s, QUON_HERE);
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
