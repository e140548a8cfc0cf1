// Panics with known frames on the stack, for the backtrace goldens. The frames carry names
// in the compiler's legacy scheme (asm labels), so that short backtraces show them as
// "demo::<name>" and full ones with their hash. Every call is followed by a compiler
// barrier so that none becomes a tail call and every frame stays on the stack. The program
// first changes to the directory given as argv[2] (the folder of this source file), so that
// short backtraces show its file name as "./backtrace_demo.cpp". Scenario by argv[1]:
//   simple    entry -> outer -> helper (inlined) -> inner, which panics "boom"
//   omitted1  entry -> end marker -> hidden1 -> begin marker -> shown -> inner: one frame
//             hidden between printed ones
//   omitted2  the same with hidden1 -> hidden2 -> begin marker: two hidden frames
//   deep      entry -> 150 levels of recurse -> inner
//   thread    simple, on a spawned thread; joined, then exits 0
//   concurrent  4 spawned threads panic 10 times each at once, caught; exits 0
//   value     a Backtrace captured in demo::capture, its Display written to fd 1; exits 0
#include <unistd.h>

#include <cstring>

#include "core/fmt/format_args.h"
#include "core/fmt/write.h"
#include "core/panicking.h"
#include "program.h"
#include "std/backtrace.h"
#include "std/panic.h"
#include "std/sys/backtrace.h"
#include "std/thread.h"

namespace {

using quon::Location;
using quon::operator""_s;
namespace bt = quon::std::sys::backtrace;

const Location LOC{"src/main.q"_s, 4, 5};

#define BARRIER() asm volatile("" ::: "memory")

}  // namespace

extern "C" {

// noipa: the optimiser must not learn that these never return (it would move their calls
// into cold parts of their callers) nor merge or clone them.
[[gnu::noipa]] void demo_inner() asm("_ZN4demo5inner17h0123456789abcdefE");
[[gnu::noipa]] void demo_outer() asm("_ZN4demo5outer17h1111111111111111E");
[[gnu::noipa]] void demo_shown(void*) asm("_ZN4demo5shown17h6666666666666666E");
[[gnu::noipa]] void demo_hidden1(void* n) asm("_ZN4demo7hidden117h3333333333333333E");
[[gnu::noipa]] void demo_hidden2() asm("_ZN4demo7hidden217h4444444444444444E");
[[gnu::noipa]] void demo_recurse(int n) asm("_ZN4demo7recurse17h5555555555555555E");
[[gnu::noipa]] void demo_capture() asm("_ZN4demo7capture17h8888888888888888E");
[[gnu::noipa]] void demo_entry(void* scenario) asm("_ZN4demo5entry17h2222222222222222E");

}

namespace {

[[gnu::always_inline]] inline void helper() {
  demo_inner();  // LINE:helper
  BARRIER();
}

}  // namespace

void demo_inner() {
  quon::core::panicking::panic("boom"_s, &LOC);  // LINE:inner
}

void demo_outer() {
  helper();  // LINE:outer
  BARRIER();
}

void demo_shown(void*) {
  demo_inner();  // LINE:shown
  BARRIER();
}

void demo_hidden2() {
  bt::__quon_begin_short_backtrace(demo_shown, nullptr);
  BARRIER();
}

void demo_hidden1(void* n) {
  if (*static_cast<int*>(n) == 2)
    demo_hidden2();
  else
    bt::__quon_begin_short_backtrace(demo_shown, nullptr);
  BARRIER();
}

void demo_recurse(int n) {
  if (n == 0)
    demo_inner();
  else
    demo_recurse(n - 1);
  BARRIER();
}

// Display of a value captured here, through the shared object, written to fd 1.
void demo_capture() {
  quon::std::backtrace::Backtrace b = quon::std::backtrace::Backtrace::force_capture();  // LINE:capture
  struct Out {
    quon::core::fmt::Result write_str(quon::Str s) {
      return write(1, s.ptr, s.len) == long(s.len) ? quon::core::fmt::Result::Ok : quon::core::fmt::Result::Err;
    }
  } out;
  namespace fa = quon::core::fmt::format_args;
  fa::Args<"{}"> text{fa::arg(&b, quon::std::backtrace::display_backtrace)};
  (void)quon::core::fmt::write(quon::core::fmt::as_write(out), text.get());
  BARRIER();
}

void demo_entry(void* scenario) {
  const char* s = static_cast<const char*>(scenario);
  if (strcmp(s, "omitted1") == 0 || strcmp(s, "omitted2") == 0) {
    int n = s[7] - '0';
    bt::__quon_end_short_backtrace(demo_hidden1, &n);  // LINE:entry-hidden
  } else if (strcmp(s, "value") == 0) {
    demo_capture();
  } else if (strcmp(s, "deep") == 0) {
    demo_recurse(150);
  } else {
    demo_outer();  // LINE:entry
  }
  BARRIER();
}

namespace {

void run_entry(void* scenario) { demo_entry(scenario); }

quon::i32 body() {
  if (prog::arg(2) != nullptr && chdir(prog::arg(2)) != 0) prog::say(2, "chdir failed\n");
  const char* scenario = prog::arg(1) != nullptr ? prog::arg(1) : "simple";
  if (strcmp(scenario, "concurrent") == 0) {
    using Handle = decltype(quon::std::thread::spawn([] {}));
    quon::Option<Handle> handles[4];
    for (auto& h : handles)
      h = quon::std::thread::spawn([] {
        for (int i = 0; i < 10; ++i) (void)quon::std::panic::catch_unwind([] { demo_outer(); });
      });
    for (auto& h : handles) (void)static_cast<Handle&&>(*h).join();
    return 0;
  }
  if (strcmp(scenario, "thread") == 0) {
    auto h = quon::std::thread::spawn([] { demo_entry(const_cast<char*>("simple")); });
    (void)static_cast<decltype(h)&&>(h).join();
    return 0;
  }
  bt::__quon_begin_short_backtrace(run_entry, const_cast<char*>(scenario));
  BARRIER();
  return 0;
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
