// A program built outside the source tree against the installed package only: it needs
// the headers (with the entry header), the i686 flags, and the shared object by its SONAME.
// It formats with options, grows a vector and recovers from a panic, so the formatting
// engine, the allocator and the unwinder of the installed object all take part; and it
// hands the object an option by value and reads one back (a thread's name), so a compiler
// that passes the vocabulary types differently from the one that built the library fails
// here rather than in a user's program.
#include <unistd.h>

#include "alloc/vec.h"
#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/fmt/write.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "quon_main.h"
#include "std/panic.h"
#include "std/thread/thread.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;

namespace {

struct Out {
  Result write_str(Str s) {
    return ::write(1, s.ptr, s.len) == isize(s.len) ? Result::Ok : Result::Err;
  }
};

i32 program() {
  Vec<u32> v;
  for (u32 i = 1; i <= 100; ++i) v.push(i);
  usize len = v.len();
  u32 last = v[len - 1];
  auto caught = quon::std::panic::catch_unwind(
      [] { core::panicking::panic("outside"_s, QUON_HERE); });
  Str state = caught.is_err() ? "caught"_s : "missed"_s;
  using quon::std::thread::Thread, quon::std::thread::ThreadId;
  Thread named = Thread::new_(ThreadId::new_(), Option<Str>("outside"_s));
  Str name = named.name().unwrap_or("?"_s);
  Args<"[{:>5}|{:<4}|{:^8}] {}\n"> m{arg(&len, &num::display_usize), arg(&last, &num::display_u32),
                                     arg(&state, &display_str), arg(&name, &display_str)};
  Out out;
  return core::fmt::write(as_write(out), m.get()) == Result::Ok ? 0 : 1;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
