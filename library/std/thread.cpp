#include "std/thread.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/intrinsics/catch_unwind.h"
#include "core/panic/location.h"
#include "core/panicking.h"
#include "std/sys/pal/unix/fatal.h"
#include "std/sys/thread/unix.h"
#include "std/thread/current.h"

namespace quon::std::thread {

namespace {

constexpr i32 EINTR_CODE = 4;
constexpr core::fmt::format_args::Literal TIMESPEC_IN_RANGE{
    "timespec is in range,\n                         clockid is valid and kernel should support it"};

// The guard around parking: nothing may unwind out of it.
template <class F>
void no_unwind(F&& f) {
  (void)core::intrinsics::catch_unwind(
      [](void* p) { (*static_cast<F*>(p))(); }, &f,
      [](void*, void*) {
        QUON_RTABORT("an irrecoverable error occurred while synchronizing threads");
      });
}

[[noreturn, gnu::cold]] void errno_not_eintr(i32 err, const Location* location) {
  core::panicking::assert_failed<i32, i32, core::fmt::num::display_i32,
                                 core::fmt::num::display_i32>(
      core::panicking::AssertKind::Eq, err, EINTR_CODE, nullptr, location);
}

}  // namespace

void park() {
  no_unwind([] { current::current().park(); });
}

void park_timeout(core::time::Duration d) {
  no_unwind([&] { current::current().park_timeout(d); });
}

void park_timeout_ms(u32 ms) {
  park_timeout(core::time::Duration{ms / 1000, (ms % 1000) * 1000000});
}

void sleep(core::time::Duration d) {
  u64 secs = d.secs;
  i32 nanos = i32(d.nanos);
  while (secs > 0 || nanos > 0) {
    i32 round = secs < 2147483647u ? i32(secs) : 2147483647;
    secs -= u64(round);
    i32 err = sys::thread::unix::nanosleep(&round, &nanos);
    if (err == 0) {
      nanos = 0;
    } else {
      if (err != EINTR_CODE) errno_not_eintr(err, QUON_HERE);
      secs += u64(round);
    }
  }
}

void sleep_ms(u32 ms) { sleep(core::time::Duration{ms / 1000, (ms % 1000) * 1000000}); }

void sleep_until(time::Instant deadline) {
  const auto& t = deadline.t;
  if (t.tv_sec >= -2147483647ll - 1 && t.tv_sec <= 2147483647ll) {
    for (;;) {
      i32 r = sys::thread::unix::clock_nanosleep_monotonic_until(i32(t.tv_sec), i32(t.tv_nsec));
      if (r == 0) return;
      if (r == EINTR_CODE) continue;
      core::fmt::format_args::Args<TIMESPEC_IN_RANGE> m;
      core::panicking::assert_failed<i32, i32, core::fmt::num::display_i32,
                                     core::fmt::num::display_i32>(
          core::panicking::AssertKind::Eq, r, EINTR_CODE, m.get(), QUON_HERE);
    }
  }
  time::Instant now = time::Instant::now();
  if (deadline > now) sleep(deadline - now);
}

void yield_now() { sys::thread::unix::yield_now(); }

}  // namespace quon::std::thread
