// The standard streams at the level of a whole process. argv[1] selects the case:
//   partial     prints "partial" (no newline) and returns 0: the exit cleanup writes it
//   exit        prints "via exit" (no newline) and leaves through the process exit
//   panic       prints "before the panic" (no newline), then main panics
//   abort       prints "lost" (no newline), then aborts: nothing reaches fd 1
//   unbuffered  runs the exit cleanup, prints "a" and writes "b" on fd 1 itself
//   threads N   N threads (pthreads) each print 200 lines of 39 bytes (the thread's
//               letter padded with "x"), all at once
//   capture     main captures its output while another thread prints; then reports the
//               capture as "sink:<bytes>" and the panic report of a caught panic
//   print [closed]  prints "hello\n"; with "closed", fd 1 is closed first (after start-up)
//   full        fd 1 on /dev/full, prints a line: the "failed printing" panic
//   reenter     a Display that prints on the same thread while being printed
//   stdin       one read_line into "keep:", then every line of `lines`, each reported on
//               fd 1 as "[text]" (or "error <kind>"), then "end"
//   stdin_ops [closed]  each read operation on stdin reported on fd 1 as "<op> <count>"
//               or "<op> error <kind>"; with "closed", fd 0 is closed first (after start-up,
//               which would have reopened a closed one on /dev/null)
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "alloc/string.h"
#include "alloc/vec.h"
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "program.h"
#include "std/io/error.h"
#include "std/io/stdio.h"
#include "std/panic.h"
#include "std/process.h"
#include "std/rt.h"
#include "std/sync/poison/mutex.h"

namespace {

using namespace quon;
using core::fmt::format_args::arg;
using core::fmt::format_args::Args;
namespace stdio = quon::std::io::stdio;

void print_text(Str s) {
  Args<"{}"> m{arg(&s, core::fmt::display_str)};
  stdio::_print(m.get());
}

void* print_lines(void* arg_) {
  usize id = reinterpret_cast<usize>(arg_);
  for (usize i = 0; i < 200; ++i) {
    // "thread NN line NNN " and the thread's letter padded to 19 bytes, then "\n".
    u32 fill = u32('a' + id % 26);
    Args<"thread {:02} line {:03} {:x<19}\n"> m{arg(&id, core::fmt::num::display_usize),
                                              arg(&i, core::fmt::num::display_usize),
                                              arg(&fill, core::fmt::display_char)};
    stdio::_print(m.get());
  }
  return nullptr;
}

void* print_free(void*) {
  print_text("free\n"_s);
  return nullptr;
}

core::fmt::Result display_noisy(const void*, core::fmt::Formatter* f) {
  print_text("[inner]"_s);
  return f->write_str("outer"_s);
}

void say_str(Str s) {
  if (write(1, s.ptr, s.len) < 0) {
  }
}

// "<op> <count>\n" or "<op> error <kind>\n".
void report(const char* op, bool ok, usize n, const quon::std::io::Error* e) {
  prog::say(1, op);
  if (ok) {
    prog::say(1, " ");
    prog::say_num(1, n);
  } else {
    prog::say(1, " error ");
    say_str(quon::std::io::error::error_kind_name(e->kind()));
  }
  prog::say(1, "\n");
}

void read_stdin_lines() {
  alloc::string::String s;
  s.push_str("keep:"_s);
  auto first = stdio::stdin().read_line(s);
  report("read_line", first.is_ok(), first.is_ok() ? first.value() : 0, &first.err());
  prog::say(1, "[");
  say_str(s.as_str());
  prog::say(1, "]\n");
  stdio::StdinLines lines = stdio::stdin().lines();
  for (auto next = lines.next(); next.is_some(); next = lines.next()) {
    if (next->is_err()) {
      report("lines", false, 0, &next->err());
      break;
    }
    prog::say(1, "[");
    say_str(next->value().as_str());
    prog::say(1, "]\n");
  }
  prog::say(1, "end\n");
}

void stdin_ops() {
  if (prog::arg_is(2, "closed")) close(0);
  stdio::Stdin in = stdio::stdin();
  alloc::string::String s;
  s.push_str("keep"_s);
  auto line = in.read_line(s);
  report("read_line", line.is_ok(), line.is_ok() ? line.value() : 0, &line.err());
  prog::say(1, "[");
  say_str(s.as_str());
  prog::say(1, "]\n");
  u8 buf[4];
  auto r = in.read(Slice<u8>{buf, sizeof buf});
  report("read", r.is_ok(), r.is_ok() ? r.value() : 0, &r.err());
  Vec<u8> v;
  auto all = in.read_to_end(v);
  report("read_to_end", all.is_ok(), all.is_ok() ? all.value() : 0, &all.err());
  auto exact = in.read_exact(Slice<u8>{buf, 1});
  report("read_exact", exact.is_ok(), 1, &exact.err());
  auto empty = in.read_exact(Slice<u8>{buf, 0});
  report("read_exact_empty", empty.is_ok(), 0, &empty.err());
  stdio::StdinLines lines = in.lines();
  prog::say(1, lines.next().is_some() ? "lines some\n" : "lines none\n");
}

i32 body() {
  if (prog::arg_is(1, "stdin")) {
    read_stdin_lines();
    return 0;
  }
  if (prog::arg_is(1, "stdin_ops")) {
    stdin_ops();
    return 0;
  }
  if (prog::arg_is(1, "partial")) {
    print_text("partial"_s);
    return 0;
  }
  if (prog::arg_is(1, "exit")) {
    print_text("via exit"_s);
    quon::std::process::exit(0);
  }
  if (prog::arg_is(1, "panic")) {
    print_text("before the panic"_s);
    core::panicking::panic("main failed"_s, QUON_HERE);
  }
  if (prog::arg_is(1, "abort")) {
    print_text("lost"_s);
    quon::std::process::abort();
  }
  if (prog::arg_is(1, "unbuffered")) {
    quon::std::rt::cleanup();
    print_text("a"_s);
    prog::say(1, "b");
    return 0;
  }
  if (prog::arg_is(1, "threads")) {
    long n = prog::arg_int(2, 4);
    pthread_t t[64];
    for (long i = 0; i < n; ++i) pthread_create(&t[i], nullptr, print_lines, reinterpret_cast<void*>(i));
    for (long i = 0; i < n; ++i) pthread_join(t[i], nullptr);
    return 0;
  }
  if (prog::arg_is(1, "capture")) {
    stdio::LocalStream sink = stdio::LocalStream::make();
    Option<stdio::LocalStream> none = stdio::set_output_capture(Option<stdio::LocalStream>(sink.clone()));
    if (none.is_some()) prog::say(2, "unexpected previous capture\n");
    print_text("captured\n"_s);
    pthread_t t;
    pthread_create(&t, nullptr, print_free, nullptr);
    pthread_join(t, nullptr);
    auto caught = quon::std::panic::catch_unwind([] { core::panicking::panic("into the sink"_s, QUON_HERE); });
    if (!caught.is_err()) prog::say(2, "panic not caught\n");
    Option<stdio::LocalStream> back = stdio::set_output_capture(None);
    if (back.is_none() || !back->ptr_eq(sink)) prog::say(2, "capture not returned\n");
    Vec<u8> bytes;
    {
      auto g = sink->lock();
      bytes.extend_from_slice(g->as_slice());
    }
    prog::say(1, "sink:");
    if (write(1, bytes.as_slice().ptr, bytes.len()) < 0) return 1;
    return 0;
  }
  if (prog::arg_is(1, "print")) {
    // Closed here, after start-up, which would have reopened a closed one on /dev/null.
    if (prog::arg_is(2, "closed")) close(1);
    print_text("hello\n"_s);
    prog::say(2, "printed\n");
    return 0;
  }
  if (prog::arg_is(1, "full")) {
    int fd = open("/dev/full", O_WRONLY);
    if (fd < 0 || dup2(fd, 1) < 0) return 2;
    print_text("to a full device\n"_s);
    return 0;
  }
  if (prog::arg_is(1, "reenter")) {
    int unused = 0;
    Args<"<{}>\n"> m{arg(&unused, display_noisy)};
    stdio::_print(m.get());
    return 0;
  }
  return 3;
}

}  // namespace

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
