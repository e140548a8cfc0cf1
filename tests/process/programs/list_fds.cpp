// Prints "fds:" and every open descriptor from 3 up (space-separated), then a newline, on
// fd 1; what a child inherited beyond its standard streams.
#include <fcntl.h>

#include "program.h"

static quon::i32 body() {
  prog::say(1, "fds:");
  for (int fd = 3; fd < 4096; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) continue;
    prog::say(1, " ");
    prog::say_num(1, fd);
  }
  prog::say(1, "\n");
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
