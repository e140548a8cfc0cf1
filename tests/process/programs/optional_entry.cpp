// Optional C-library entries when their lookup fails. The program defines
// `dl_iterate_phdr` itself, which the library's lookup then reaches instead of the C
// library's: it forwards every object but, with argv[1] "hide", the C library, so every
// optional entry reads as absent. The program writes its kernel thread id ("tid:<n>\n"),
// panics once (caught; the default hook reports the thread id the library found), then
// writes how many times the C library was hidden ("hidden:<n>\n"). Panics report
// src/main.q:4:5 with the message "probe".
#include <sys/syscall.h>

#include "core/panicking.h"
#include "hide_libc.h"
#include "program.h"
#include "std/panic.h"

namespace {

using quon::operator""_s;

const quon::Location LOC{"src/main.q"_s, 4, 5};

quon::i32 body() {
  hide_libc::enabled = prog::arg_is(1, "hide");
  prog::say(1, "tid:");
  prog::say_num(1, (unsigned long long)syscall(SYS_gettid));
  prog::say(1, "\n");
  auto r = quon::std::panic::catch_unwind([] { quon::core::panicking::panic("probe"_s, &LOC); });
  prog::say(1, "hidden:");
  prog::say_num(1, hide_libc::hidden);
  prog::say(1, "\n");
  return r.is_err() ? 0 : 1;
}

}  // namespace

bool hide_libc::enabled = false;

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
