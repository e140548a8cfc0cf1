#include "std/sys/random/linux.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "core/dynamic.h"
#include "core/fmt/num.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "core/slice/index.h"
#include "std/io/error.h"
#include "std/io/error/const_error.h"
#include "std/sys/internal/expect_io.h"
#include "std/sys/pal/unix/weak.h"
#include "std/sys/sync/once/futex.h"

namespace quon::std::sys::random::linux {

namespace {

using internal::expect_io::expect_failed;
using IoError = ::quon::std::io::Error;

constexpr unsigned GRND_NONBLOCK_FLAG = 1;
constexpr unsigned GRND_INSECURE_FLAG = 4;
constexpr usize READ_LIMIT = 0x7fffffff;
constexpr Str FAILED = "failed to generate random data"_s;

// glibc's entry since 2.25; without it, the system call itself.
constinit pal::unix::weak::Weak<ssize_t(void*, size_t, unsigned)> GETRANDOM{"getrandom",
                                                                            "GLIBC_2.25"};

// Process-wide facts learnt from the kernel. Threads that race only repeat a probe, so
// relaxed loads and stores are enough.
constinit ::std::atomic<u8> GETRANDOM_AVAILABLE{1};
constinit ::std::atomic<u8> INSECURE_SUPPORTED{1};
constinit ::std::atomic<u8> POOL_READY{0};

// "/dev/urandom", opened once and kept for the life of the process: its descriptor, or -1
// and the errno of the failed open.
constinit sync::once::futex::Once URANDOM_ONCE;
constinit int URANDOM_FD = -1;
constinit int URANDOM_ERRNO = 0;

ssize_t call_getrandom(u8* buf, usize len, unsigned flags) {
  if (auto* entry = GETRANDOM.get()) return entry(buf, len, flags);
  return ::syscall(SYS_getrandom, buf, len, flags);
}

// The bytes after `done`; a kernel claiming more than was asked for is a broken contract.
void advance(usize& done, usize len, ssize_t got) {
  usize step = usize(got);
  if (step > len - done) core::slice::index::slice_index_fail(step, len - done, len - done, QUON_HERE);
  done += step;
}


int open_read_only(const char* path) {
  int fd;
  do {
    fd = ::open64(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Waits until "/dev/random" is readable: the kernel's pool is initialised from then on.
[[gnu::cold]] void wait_for_pool() {
  int fd = open_read_only("/dev/random");
  if (fd < 0) expect_failed("failed to open /dev/random"_s, IoError::last_os_error(), QUON_HERE);
  struct pollfd p{fd, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, -1)) < 0) {
    if (errno != EINTR) core::panicking::panic("poll(\"/dev/random\") failed"_s, QUON_HERE);
  }
  if (r == 1 && p.revents != POLLIN) {
    i16 left = p.revents;
    i16 right = POLLIN;
    using core::panicking::DebugRef;
    core::panicking::assert_failed_inner(
        core::panicking::AssertKind::Eq,
        DebugRef{&left, &core::panicking::debug_vtable_of<i16, core::fmt::num::debug_i16>},
        DebugRef{&right, &core::panicking::debug_vtable_of<i16, core::fmt::num::debug_i16>},
        nullptr, QUON_HERE);
  }
  POOL_READY.store(1, ::std::memory_order_relaxed);
  ::close(fd);
}

int urandom_fd() {
  if (!URANDOM_ONCE.is_completed()) {
    auto open = [](sync::once::futex::OnceState*) {
      URANDOM_FD = open_read_only("/dev/urandom");
      if (URANDOM_FD < 0) URANDOM_ERRNO = errno;
    };
    static constexpr FnVTable<void, sync::once::futex::OnceState*> TABLE{
        VTableHeader{nullptr, sizeof(open), alignof(open)},
        [](void* self, sync::once::futex::OnceState* s) { (*static_cast<decltype(open)*>(self))(s); },
    };
    URANDOM_ONCE.call(false, {&open, &TABLE});
  }
  if (URANDOM_FD < 0) expect_failed(FAILED, IoError::from_raw_os_error(URANDOM_ERRNO), QUON_HERE);
  return URANDOM_FD;
}

// The rest of the buffer from the device files; waits for the pool first when secure.
[[gnu::cold, gnu::noinline]] void device_fill(u8* buf, usize done, usize len, bool insecure) {
  if (!insecure && POOL_READY.load(::std::memory_order_relaxed) == 0) wait_for_pool();
  int fd = urandom_fd();
  while (done < len) {
    usize want = len - done < READ_LIMIT ? len - done : READ_LIMIT;
    ssize_t got = ::read(fd, buf + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      expect_failed(FAILED, IoError::last_os_error(), QUON_HERE);
    }
    if (got == 0) {
      expect_failed(FAILED, IoError::from_static(&::quon::std::io::error::const_error::READ_EXACT_EOF),
                    QUON_HERE);
    }
    done += usize(got);
  }
}

}  // namespace

void getrandom(u8* buf, usize len, bool insecure) {
  usize done = 0;
  if (GETRANDOM_AVAILABLE.load(::std::memory_order_relaxed) != 0) {
    if (len == 0) return;
    while (done < len) {
      unsigned flags = 0;
      if (insecure) {
        flags = INSECURE_SUPPORTED.load(::std::memory_order_relaxed) != 0 ? GRND_INSECURE_FLAG
                                                                          : GRND_NONBLOCK_FLAG;
      }
      ssize_t got = call_getrandom(buf + done, len - done, flags);
      if (got >= 0) {
        advance(done, len, got);
        continue;
      }
      int e = errno;
      if (e == EINTR) continue;
      if (e == EPERM || e == ENOSYS) {
        GETRANDOM_AVAILABLE.store(0, ::std::memory_order_relaxed);
        break;
      }
      if (insecure && e == EINVAL && flags == GRND_INSECURE_FLAG) {
        INSECURE_SUPPORTED.store(0, ::std::memory_order_relaxed);
        continue;
      }
      // The pool is not ready yet: a hash seed takes the device's bytes without waiting.
      if (insecure && e == EAGAIN && flags == GRND_NONBLOCK_FLAG) break;
      core::panicking::panic(FAILED, QUON_HERE);
    }
    if (done == len) return;
  }
  device_fill(buf, done, len, insecure);
}

Keys hashmap_random_keys() {
  u8 bytes[16] = {};
  getrandom(bytes, sizeof bytes, true);
  Keys k{0, 0};
  __builtin_memcpy(&k.k0, bytes, 8);
  __builtin_memcpy(&k.k1, bytes + 8, 8);
  return k;
}

}  // namespace quon::std::sys::random::linux
