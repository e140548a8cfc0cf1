// Reports what descriptors 0, 1 and 2 are after start-up, into the file named by
// QUON_REPORT (opened after start-up, so it never takes a standard number), or onto fd 2
// when QUON_REPORT is "fd2":
//   "<fd>:<link target>" for each, then "shared:<a><b>" where a/b say whether O_NONBLOCK
//   set on 0 shows on 1/2 (1 when they share one open file description), then
//   "print:<result of writing 6 bytes to fd 1>".
#include <fcntl.h>
#include <stdio.h>

#include "program.h"

static quon::i32 body() {
  const char* path = getenv("QUON_REPORT");
  if (path == nullptr) return 2;
  bool to_fd2 = strcmp(path, "fd2") == 0;
  int out = to_fd2 ? 2 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!to_fd2 && out < 3) return 3;
  for (int fd = 0; fd < 3; ++fd) {
    char link[64], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    target[n < 0 ? 0 : n] = 0;
    prog::say_num(out, fd);
    prog::say(out, ":");
    prog::say(out, n < 0 ? "closed" : target);
    prog::say(out, "\n");
  }
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
  prog::say(out, "shared:");
  prog::say(out, (fcntl(1, F_GETFL) & O_NONBLOCK) ? "1" : "0");
  prog::say(out, (fcntl(2, F_GETFL) & O_NONBLOCK) ? "1" : "0");
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) & ~O_NONBLOCK);
  prog::say(out, "\nprint:");
  long printed = prog::say(1, "hello\n");
  if (printed < 0) prog::say(out, "-");
  prog::say_num(out, printed < 0 ? 0 : printed);
  prog::say(out, "\n");
  if (!to_fd2) close(out);
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
