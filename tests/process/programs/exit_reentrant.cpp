// Main calls std::process::exit(0); an atexit handler, run by that exit on the same
// thread, calls std::process::exit(5) again.
#include <stdlib.h>

#include "program.h"
#include "std/process.h"

static void at_exit() { quon::std::process::exit(5); }

static quon::i32 body() {
  atexit(at_exit);
  quon::std::process::exit(0);
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
