// Threads: a named worker hands its result back through `join`; scoped threads borrow the
// caller's array and may write into it, because the scope waits for all of them before it
// returns; a thread that panics is reported under its own name, and its `join` gives back
// the payload while the program carries on.
//
//   worker 'summer' says 1 + ... + 100 = 5050
//   scoped sums: 78 222 366 510, total 1176
//   thread 'doomed' (<tid>) panicked at examples/threads.cpp:..:
//   out of luck
//   note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace
//   join of 'doomed' gave back its panic; main goes on
#include "alloc/string.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "quon_main.h"
#include "std/io/stdio.h"
#include "std/thread.h"
#include "std/thread/current.h"
#include "std/thread/scoped.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;
using quon::std::io::stdio::_print;  // standard output, line-buffered; panics if it fails
namespace thr = quon::std::thread;

namespace {

i32 program() {
  // A named thread; its name is what the kernel and the panic reports show.
  auto worker = thr::Builder::new_().name(String::from("summer"_s)).spawn([] {
    u64 sum = 0;
    for (u64 i = 1; i <= 100; ++i) sum += i;
    Str name = *thr::current::current().name();
    Args<"worker '{}' says 1 + ... + 100 = {}\n"> m{arg(&name, &display_str),
                                                    arg(&sum, &num::display_u64)};
    _print(m.get());
    return sum;
  });
  // `spawn` on a builder returns the creation error instead of panicking.
  if (worker.is_err()) return 1;
  auto sum = static_cast<thr::JoinHandle<u64>&&>(worker.value()).join();
  if (sum.is_err() || sum.value() != 5050) return 2;

  // Scoped threads: each sums one quarter of `numbers` into its own slot of `sums`.
  u32 numbers[48];
  for (u32 i = 0; i < 48; ++i) numbers[i] = i + 1;
  u32 sums[4] = {};
  thr::scoped::scope([&](const thr::scoped::Scope& s) {
    for (u32 part = 0; part < 4; ++part)
      s.spawn([&numbers, &sums, part] {
        for (u32 i = part * 12; i < part * 12 + 12; ++i) sums[part] += numbers[i];
      });
  });
  u32 total = sums[0] + sums[1] + sums[2] + sums[3];
  Args<"scoped sums: {} {} {} {}, total {}\n"> m{
      arg(&sums[0], &num::display_u32), arg(&sums[1], &num::display_u32),
      arg(&sums[2], &num::display_u32), arg(&sums[3], &num::display_u32),
      arg(&total, &num::display_u32)};
  _print(m.get());

  // A panic stays in its thread: `join` hands back the payload. (A closure that returns
  // nothing gives a handle of `Unit`; `join` consumes its handle.)
  auto doomed = thr::Builder::new_().name(String::from("doomed"_s)).spawn([] {
    core::panicking::panic("out of luck"_s, QUON_HERE);
  });
  if (doomed.is_err()) return 3;
  auto outcome = static_cast<thr::JoinHandle<Unit>&&>(doomed.value()).join();
  if (outcome.is_ok()) return 4;
  Args<"join of 'doomed' gave back its panic; main goes on\n"> done{};
  _print(done.get());
  return 0;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
