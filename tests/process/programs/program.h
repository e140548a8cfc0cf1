// Helpers for the test programs: they stand in for compiled Quon code, enter through
// quon_main.h, and report what they observe with plain `write` calls so that the report
// itself does not depend on the library parts under test.
//
//   static quon::i32 body() { prog::say(1, "hello\n"); return prog::arg_int(1, 0); }
//   QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
#pragma once

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quon_main.h"

namespace prog {

namespace detail {
// The program's own arguments: the loader calls the executable's initialiser-array entries
// with (argc, argv, envp) too, before `main`.
static int argc = 0;
static char** argv = nullptr;
static void capture(int c, char** v, char**) {
  argc = c;
  argv = v;
}
[[gnu::used, gnu::section(".init_array")]] static void (*const capture_entry)(int, char**,
                                                                             char**) = capture;
}  // namespace detail

// argv[i] of the program, or null.
inline const char* arg(long i) {
  if (i >= detail::argc) return nullptr;
  return detail::argv[i];
}

inline long arg_int(long i, long fallback) {
  const char* a = arg(i);
  return a != nullptr ? strtol(a, nullptr, 10) : fallback;
}

inline bool arg_is(long i, const char* s) {
  const char* a = arg(i);
  return a != nullptr && strcmp(a, s) == 0;
}

// Writes s to fd; returns write's result (or -1 with errno set).
inline long say(int fd, const char* s) { return long(write(fd, s, strlen(s))); }

inline void say_num(int fd, unsigned long long n) {
  char buf[24];
  int i = sizeof buf;
  do {
    buf[--i] = char('0' + n % 10);
    n /= 10;
  } while (n != 0);
  if (write(fd, buf + i, sizeof buf - i) < 0) {
  }
}

}  // namespace prog
