// Draws random bytes while a seccomp filter makes the kernel's `getrandom` fail as argv[1]
// says, then reports what the library did. argv[2..] are the requests, in order: "s<n>"
// asks the random source for n bytes, "i" draws a hash seed, "k" adds a filter that kills
// the process on any call with GRND_INSECURE. After each request the program prints "ok"
// (or "zero" for a non-empty buffer left all zero); at the end "polls=<n> random_opens=<n>".
//
// Filters (the call is system call 355; its third argument is the flags word):
//   missing      every call fails with ENOSYS
//   eperm        every call fails with EPERM
//   no-insecure  a call with GRND_INSECURE (4) fails with EINVAL; other calls run
//   not-ready    GRND_INSECURE fails with EINVAL, GRND_NONBLOCK (1) with EAGAIN; blocking
//                calls run
//   efault       every call fails with EFAULT, which the library treats as impossible
//
// The program defines `poll` and `open64` itself, which the library's calls reach first,
// to count the waits for the entropy pool (polls of a "/dev/random" descriptor; start-up
// polls the standard descriptors too). Exits 77 when the kernel refuses the filter.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>

#include "program.h"
#include "std/hash/random.h"
#include "std/random.h"

namespace {

int g_polls = 0;
int g_random_opens = 0;
int g_random_fd = -1;  // the descriptor of the last "/dev/random" opened

constexpr unsigned GETRANDOM_NR = 355;

#define LOAD(field) BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, field))
#define RET(value) BPF_STMT(BPF_RET | BPF_K, (value))

bool install(const char* mode) {
  constexpr unsigned ALLOW = SECCOMP_RET_ALLOW;
  auto err = [](int e) { return unsigned(SECCOMP_RET_ERRNO | (e & SECCOMP_RET_DATA)); };
  // Header: anything but getrandom of this architecture runs.
  sock_filter head[] = {
      LOAD(arch),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0),
      RET(ALLOW),
      LOAD(nr),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, GETRANDOM_NR, 1, 0),
      RET(ALLOW),
      LOAD(args[2]),
  };
  sock_filter body[8];
  int n = 0;
  if (strcmp(mode, "missing") == 0) {
    body[n++] = RET(err(ENOSYS));
  } else if (strcmp(mode, "eperm") == 0) {
    body[n++] = RET(err(EPERM));
  } else if (strcmp(mode, "efault") == 0) {
    body[n++] = RET(err(EFAULT));
  } else if (strcmp(mode, "no-insecure") == 0) {
    body[n++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 4, 0, 1);
    body[n++] = RET(err(EINVAL));
    body[n++] = RET(ALLOW);
  } else if (strcmp(mode, "kill-insecure") == 0) {
    body[n++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 4, 0, 1);
    body[n++] = RET(SECCOMP_RET_KILL_PROCESS);
    body[n++] = RET(ALLOW);
  } else if (strcmp(mode, "not-ready") == 0) {
    body[n++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 4, 0, 1);
    body[n++] = RET(err(EINVAL));
    body[n++] = BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 1, 0, 1);
    body[n++] = RET(err(EAGAIN));
    body[n++] = RET(ALLOW);
  } else {
    return false;
  }
  sock_filter all[sizeof head / sizeof head[0] + 8];
  int total = 0;
  for (const sock_filter& f : head) all[total++] = f;
  for (int i = 0; i < n; ++i) all[total++] = body[i];
  sock_fprog prog{static_cast<unsigned short>(total), all};

  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

void report(const unsigned char* b, unsigned long n) {
  bool all_zero = n > 0;
  for (unsigned long i = 0; i < n; ++i) all_zero = all_zero && b[i] == 0;
  prog::say(1, all_zero ? "zero\n" : "ok\n");
}

quon::i32 body() {
  if (!install(prog::arg(1))) {
    prog::say(1, "seccomp refused\n");
    return 77;
  }
  for (long i = 2; prog::arg(i) != nullptr; ++i) {
    const char* op = prog::arg(i);
    if (op[0] == 'k') {
      if (!install("kill-insecure")) return 77;
    } else if (op[0] == 's') {
      static unsigned char buf[4096];
      unsigned long n = strtoul(op + 1, nullptr, 10);
      memset(buf, 0, sizeof buf);
      quon::std::random::DefaultRandomSource{}.fill_bytes(quon::Slice<quon::u8>{buf, n});
      report(buf, n);
    } else {
      quon::std::hash::random::RandomState s = quon::std::hash::random::RandomState::new_();
      unsigned char b[16];
      memcpy(b, &s.k0, 8);
      memcpy(b + 8, &s.k1, 8);
      report(b, 16);
    }
  }
  prog::say(1, "polls=");
  prog::say_num(1, g_polls);
  prog::say(1, " random_opens=");
  prog::say_num(1, g_random_opens);
  prog::say(1, "\n");
  return 0;
}

}  // namespace

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
  if (n == 1 && fds[0].fd == g_random_fd) ++g_polls;
  using Poll = int (*)(struct pollfd*, nfds_t, int);
  static Poll next = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  return next(fds, n, timeout);
}

extern "C" int open64(const char* path, int flags, ...) {
  unsigned mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, unsigned);
    va_end(ap);
  }
  using Open = int (*)(const char*, int, ...);
  static Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
  int fd = next(path, flags, mode);
  if (strcmp(path, "/dev/random") == 0) {
    ++g_random_opens;
    g_random_fd = fd;
  }
  return fd;
}

QUON_MAIN(body, quon::std::rt::sigpipe::DEFAULT)
