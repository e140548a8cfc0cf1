// A fixture for the harness itself: copies standard input to standard output, then writes
// argv[1..] and the variable QUON_ECHO (or "<unset>") to standard error, one per line.
// argv[1] "sleep" sleeps for a minute instead.
#include <stdlib.h>
#include <unistd.h>

#include "program.h"

static quon::i32 body() {
  if (prog::arg_is(1, "sleep")) {
    sleep(60);
    return 0;
  }
  char buf[4096];
  for (ssize_t n; (n = read(0, buf, sizeof buf)) > 0;)
    if (write(1, buf, size_t(n)) != n) return 1;
  for (long i = 1; prog::arg(i) != nullptr; ++i) {
    prog::say(2, prog::arg(i));
    prog::say(2, "\n");
  }
  const char* v = getenv("QUON_ECHO");
  prog::say(2, v ? v : "<unset>");
  prog::say(2, "\n");
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
