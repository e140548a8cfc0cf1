#include "std/sys/pal/unix/init.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/args/unix.h"
#include "std/sys/pal/unix/abort.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/pal/unix/stack_overflow.h"

namespace quon::std::sys::pal::unix {

constinit ::std::atomic<bool> ON_BROKEN_PIPE_FLAG_USED{false};

bool on_broken_pipe_flag_used() { return ON_BROKEN_PIPE_FLAG_USED.load(::std::memory_order_relaxed); }

namespace {

constexpr char DEV_NULL[] = "/dev/null";
constexpr Str UNREACHABLE = "internal error: entered unreachable code"_s;

// Reopens descriptors in ascending order, so the lowest free number the kernel hands out
// is always the one being repaired. All repairs of one pass share one open of
// "/dev/null": later ones are duplicates of the first.
struct Reopener {
  int opened = -1;

  bool reopen() {
    if (opened != -1 && ::dup(opened) != -1) return true;
    int fd = ::open64(DEV_NULL, O_RDWR, 0);
    if (fd == -1) return false;
    opened = fd;
    return true;
  }
};

[[noreturn, gnu::cold]] void panic_unreachable() {
  core::panicking::panic(UNREACHABLE, QUON_HERE);
}

void reset_sigpipe(u8 policy) {
  __sighandler_t handler;
  switch (policy) {
    case sigpipe::DEFAULT:
      handler = SIG_IGN;
      break;
    case sigpipe::INHERIT:
      ON_BROKEN_PIPE_FLAG_USED.store(true, ::std::memory_order_relaxed);
      return;
    case sigpipe::SIG_IGNORE:
      ON_BROKEN_PIPE_FLAG_USED.store(true, ::std::memory_order_relaxed);
      handler = SIG_IGN;
      break;
    case sigpipe::SIG_DEFAULT:
      ON_BROKEN_PIPE_FLAG_USED.store(true, ::std::memory_order_relaxed);
      handler = SIG_DFL;
      break;
    default:
      panic_unreachable();
  }
  if (::signal(SIGPIPE, handler) == SIG_ERR)
    QUON_RTABORT("assertion failed: signal(libc::SIGPIPE, handler) != libc::SIG_ERR");
}

}  // namespace

void sanitize_standard_fds() {
  pollfd pfds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  Reopener r;
  while (::poll(pfds, 3, 0) == -1) {
    int e = errno;
    if (e == EINTR) continue;
    if (e == EINVAL || e == EAGAIN || e == ENOMEM) {
      // poll itself is unavailable (descriptor limit below 3, or a shortage): probe each
      // descriptor instead.
      for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && !r.reopen()) abort_internal();
      return;
    }
    abort_internal();
  }
  for (const pollfd& p : pfds)
    if ((p.revents & POLLNVAL) && !r.reopen()) abort_internal();
}

void init(isize argc, const u8* const* argv, u8 sigpipe_policy) {
  sanitize_standard_fds();
  reset_sigpipe(sigpipe_policy);
  stack_overflow::init();
  args::unix::imp::init(argc, argv);
}

}  // namespace quon::std::sys::pal::unix
