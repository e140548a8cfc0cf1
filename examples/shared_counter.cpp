// Four threads add into one total behind a `Mutex`; the scope joins them all before the
// total is read.
//
//   $ shared_counter
//   total 2002000 from 4 threads
#include "quon_main.h"
#include "std/io/print.h"
#include "std/sync/poison/mutex.h"
#include "std/thread/scoped.h"

using namespace quon;
namespace thread = quon::std::thread;

static i32 program() {
  quon::std::sync::Mutex<u64> total(0);
  thread::scoped::scope([&](const thread::scoped::Scope& s) {
    for (u32 t = 0; t < 4; ++t)
      s.spawn([&total] {
        for (u64 i = 1; i <= 1000; ++i) *total.lock() += i;
      });
  });
  println<"total {} from 4 threads">(*total.lock());
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)
