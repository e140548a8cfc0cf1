// Writes argv[1] bytes to each of fd 1 and fd 2 (interleave.h's pattern) in chunks of
// argv[2] bytes (default 4096), alternating between the two; exits 0, or 3 on a failed write.
#include "interleave.h"
#include "program.h"

static bool put(int fd, int stream, unsigned long from, unsigned long n) {
  static unsigned char buf[1 << 16];
  for (unsigned long k = 0; k < n; ++k) buf[k] = interleave_byte(stream, from + k);
  unsigned long done = 0;
  while (done < n) {
    long w = long(write(fd, buf + done, n - done));
    if (w <= 0) return false;
    done += (unsigned long)w;
  }
  return true;
}

static quon::i32 body() {
  unsigned long total = (unsigned long)prog::arg_int(1, 1 << 20);
  unsigned long chunk = (unsigned long)prog::arg_int(2, 4096);
  if (chunk == 0 || chunk > (1 << 16)) return 2;
  for (unsigned long at = 0; at < total; at += chunk) {
    unsigned long n = total - at < chunk ? total - at : chunk;
    if (!put(1, 1, at, n) || !put(2, 2, at, n)) return 3;
  }
  return 0;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
