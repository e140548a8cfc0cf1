// Starts with the SIGPIPE policy given as argv[1], then reports on fd 2:
//   "flag:<ON_BROKEN_PIPE_FLAG_USED> disposition:<ign|dfl|other>\n"
// and writes to fd 1 (the test connects it to a pipe with no reader):
//   "write:EPIPE\n" if the write failed with EPIPE (the process survived).
#include <errno.h>
#include <signal.h>

#include <atomic>

#include "program.h"
#include "support/library_symbol.h"

static quon::i32 body() {
  struct sigaction current;
  sigaction(SIGPIPE, nullptr, &current);
  // Internal state (what process spawning will read): from the library's symbol table.
  bool flag = quon_test::library_object<std::atomic<bool>>(
                  "_ZN4quon3std3sys3pal4unix24ON_BROKEN_PIPE_FLAG_USEDE")
                  .load(std::memory_order_relaxed);
  prog::say(2, flag ? "flag:1" : "flag:0");
  prog::say(2, current.sa_handler == SIG_IGN   ? " disposition:ign\n"
               : current.sa_handler == SIG_DFL ? " disposition:dfl\n"
                                               : " disposition:other\n");
  long r = prog::say(1, "x");
  if (r < 0 && errno == EPIPE) {
    prog::say(2, "write:EPIPE\n");
  } else {
    prog::say(2, "write:");
    prog::say_num(2, r < 0 ? errno : r);
    prog::say(2, "\n");
  }
  return 0;
}

int main(int argc, char** argv) {
  return quon::support::quon_main(argc, argv, body, quon::u8(atoi(argv[1])));
}
