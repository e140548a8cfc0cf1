// Leaves text in C stdio's buffer (fd 1 is a pipe, so fully buffered) and aborts through
// the library: the text must never be written. argv[1] "c_abi" uses __quon_abort.
#include <stdio.h>

#include "program.h"
#include "std/process.h"

static quon::i32 body() {
  fputs("buffered, never flushed\n", stdout);
  if (prog::arg_is(1, "c_abi")) __quon_abort();
  quon::std::process::abort();
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
